#pragma once

#include <QHash>
#include <QString>

#include "order/orderrow.h"

namespace order {

class OrderTable;

// Where each row's borderless print keeps its picture (0 to 1 along the axis it
// overhangs; 0.5, the centre, unless the customer moved it), kept in its own file beside
// the order's (Data.crop: a line per moved row, the position, the format and the
// how-to-print choice it was set for, and the file, tab-separated), so the order file
// keeps its fields. A position holds only for the format and choice it was set with: a
// row whose format or choice changed is at the centre again. User-interface thread.
class CropStore {
public:
    // Reads the file; a missing or damaged one means every row at the centre.
    void open(const QString& path);
    // The row's position.
    double position(const OrderRow& row) const;
    // Whether the row's picture was moved from the centre.
    bool moved(const OrderRow& row) const;
    // Sets the row's position for its format and choice, and writes the file whole.
    void setPosition(const OrderRow& row, double position);
    // Forgets the positions of the table's rows whose format or how-to-print choice is
    // no longer the one they were set for, so that changing it back keeps the centre.
    void forgetChangedChoices(const OrderTable& table);

private:
    struct Kept {
        double position = 0.5;
        QString format;
        QString param;
        QString file;
    };
    void save() const;

    QString path_;
    QHash<QString, Kept> byKey_;  // by the file's key (order/keyrule.h)
    // The table's rows as last compared: a cursor move compares nothing again.
    quint64 comparedRevision_ = 0;
    bool compared_ = false;
};

}  // namespace order
