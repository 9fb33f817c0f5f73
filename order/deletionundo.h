#pragma once

#include <utility>
#include <vector>

#include "order/orderrow.h"

namespace order {

class OrderTable;

// The order's deletions, the last of which can be undone until the order changes
// again: the removed rows come back with all their choices, in their places. The
// deletions themselves are those of the list (at once, no question). User-interface
// thread, as the table.
class DeletionUndo {
public:
    explicit DeletionUndo(OrderTable& table) : table_(table) {}

    // Removes the selected rows or, without a selection, the current row (see
    // order::deleteSelected), kept for an undo.
    void deleteSelected(const std::vector<int>& selection);
    // Removes every row and the order's file (OrderTable::empty), kept for an undo.
    void empty();
    // Whether there is a deletion to undo: one was made and the rows have not changed
    // since.
    bool canUndo() const;
    // Puts the last deletion's rows back; the order is saved as after any change. False
    // when there is nothing to undo.
    bool undo();

private:
    // Keeps these rows (positions ascending) as the deletion about to be made.
    void keep(const std::vector<int>& positions);

    OrderTable& table_;
    std::vector<std::pair<int, OrderRow>> deleted_;
    quint64 revisionAfter_ = 0;
};

}  // namespace order
