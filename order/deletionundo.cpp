/*
 * Wraps the table's deletions so that the last one can be undone. Each deletion first copies the
 * doomed rows, with their positions, into deleted_, then records the table's revision after the
 * change. canUndo holds only while that revision is unchanged, and undo reinserts the copies
 * through insertRows.
 */
#include "order/deletionundo.h"

#include <algorithm>

#include "order/listrules.h"
#include "order/ordertable.h"

namespace order {

void DeletionUndo::keep(const std::vector<int>& positions) {
    deleted_.clear();
    for (const int at : positions) {
        if (at >= 0 && at < table_.rowCount()) {
            deleted_.emplace_back(at, table_.row(at));
        }
    }
}

void DeletionUndo::deleteSelected(const std::vector<int>& selection) {
    if (table_.rowCount() == 0) {
        return;
    }
    // The selection is sorted and deduplicated only for the kept copy, whose positions keep
    // requires ascending; order::deleteSelected still receives the selection as given.
    std::vector<int> rows = selection.empty() ? std::vector<int>{table_.position()} : selection;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    keep(rows);
    order::deleteSelected(table_, selection);
    revisionAfter_ = table_.revision();
}

void DeletionUndo::empty() {
    if (!table_.isOpen() || table_.rowCount() == 0) {
        table_.empty();
        return;
    }
    std::vector<int> all(static_cast<size_t>(table_.rowCount()));
    for (int i = 0; i < table_.rowCount(); ++i) {
        all[static_cast<size_t>(i)] = i;
    }
    keep(all);
    table_.empty();
    revisionAfter_ = table_.revision();
}

bool DeletionUndo::canUndo() const {
    return !deleted_.empty() && table_.isOpen() && table_.revision() == revisionAfter_;
}

bool DeletionUndo::undo() {
    if (!canUndo()) {
        return false;
    }
    const bool restored = table_.insertRows(deleted_);
    deleted_.clear();
    return restored;
}

}  // namespace order
