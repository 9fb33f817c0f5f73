/*
 * Shows the order table as a Qt table model, with five field columns mapped through kListColumns
 * and a read-only price column. The model caches the table's row count in shownRows_. On the
 * table's single change signal it repaints every cell, or resets itself when the count differs.
 * Reads go straight to the table row, with the catalogue supplying resolution warnings and prices
 * and the optional crop store marking moved pictures. Edits go through the table's bookmark, edit,
 * setField and post sequence.
 */
#include "order/orderlistmodel.h"

#include <QBrush>
#include <QColor>

#include "order/cropstore.h"
#include "order/listcolumns.h"
#include "order/listrules.h"
#include "order/ordertable.h"
#include "order/price.h"
#include "order/resolution.h"

namespace order {

OrderListModel::OrderListModel(OrderTable& table, const formats::TFormats& catalogue,
                               QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      catalogue_(catalogue),
      shownRows_(table.rowCount()) {
    // The table tells only that something changed. With as many rows as before, the
    // rows are shown again in place, so the view keeps its selection (positions) and
    // current cell; otherwise the view starts over.
    connect(&table_, &OrderTable::dataChanged, this, [this] {
        if (table_.rowCount() == shownRows_) {
            if (shownRows_ > 0) {
                Q_EMIT dataChanged(index(0, 0), index(shownRows_ - 1, kColumns - 1));
            }
            return;
        }
        beginResetModel();
        shownRows_ = table_.rowCount();
        endResetModel();
    });
}

int OrderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int OrderListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
    // rowCount reports shownRows_, which can lag the table until its change signal is handled, so
    // rows past the table's end are answered with nothing.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.row() >= table_.rowCount()) {
        return {};
    }
    const OrderRow& row = table_.row(index.row());
    // A coarse row is red in every column.
    if (role == Qt::BackgroundRole) {
        // The background is derived from WarningRole, so the red brush appears only while warnings
        // are shown and the row's resolution is flagged.
        return data(index, WarningRole).toBool() ? QVariant(QBrush(QColor(255, 0, 0))) : QVariant();
    }
    if (role == WarningRole) {
        const auto resolution = printResolution(row, catalogue_);
        // A row with no resolution result, or any row while warnings are switched off, is never
        // flagged.
        return warningsShown_ && resolution && resolution->warning;
    }
    if (index.column() == kPriceColumn) {
        return priceData(row, role);
    }
    const Field field = columnField(index.column());
    switch (role) {
        case Qt::DisplayRole:
            if (field == Field::File) {
                return displayedFileName(row.file);
            }
            if (field == Field::Param && crops_ != nullptr && crops_->moved(row)) {
                // The arrow is only a display marker; EditRole still returns the bare value, so an
                // editor never sees it.
                return row.text(field) + QStringLiteral(" ↔");  // its picture was moved
            }
            return row.text(field);
        case Qt::EditRole:
            return row.value(field);
        case Qt::TextAlignmentRole:
            return field == Field::Format || field == Field::Param
                       ? QVariant(Qt::AlignCenter)
                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ToolTipRole: {
            // The file column names the file; the others warn about a coarse print.
            if (field == Field::File) {
                return displayedFileName(row.file);
            }
            const auto resolution = printResolution(row, catalogue_);
            if (resolution && resolution->warning) {
                return QStringLiteral(
                           "Разрешение файла: %1 dpi\r\nЭтого разрешения недостаточно для "
                           "печати фотографии в этом формате!")
                    .arg(resolution->dpi);
            }
            return {};
        }
        default:
            return {};
    }
}

QVariant OrderListModel::priceData(const OrderRow& row, int role) const {
    switch (role) {
        case Qt::DisplayRole: {
            const std::optional<qint64> price = rowPrice(row, catalogue_);
            // A row without a price shows an empty cell, and its tooltip gives the reason instead
            // of an amount.
            return price ? amountText(*price) : QString();
        }
        case Qt::TextAlignmentRole:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ToolTipRole: {
            const std::optional<qint64> price = rowPrice(row, catalogue_);
            return price ? moneyText(*price)
                         : QStringLiteral(
                               "Формата этой строки нет в списке форматов "
                               "фотолаборатории: цена неизвестна");
        }
        default:
            return {};
    }
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < kColumns) {
        switch (role) {
            case Qt::DisplayRole:
                // The column titles are stored as UTF-8 byte strings, hence fromUtf8.
                return QString::fromUtf8(isFieldColumn(section) ? kListColumns.at(section).title
                                                                : kPriceTitle);
            case Qt::BackgroundRole: {
                // The photo's own columns green, the print choices and the price blue.
                if (!isFieldColumn(section)) {
                    return QColor(99, 130, 206);
                }
                const Field field = columnField(section);
                return field == Field::File || field == Field::Count ? QColor(57, 150, 57)
                                                                     : QColor(99, 130, 206);
            }
            case Qt::ForegroundRole:
                return QColor(Qt::white);
            default:
                break;
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags OrderListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && isFieldColumn(index.column()) &&
        columnField(index.column()) != Field::File) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool OrderListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        !isFieldColumn(index.column())) {
        return false;
    }
    const Field field = columnField(index.column());
    // Count text that does not parse as an integer is refused with a message before the table is
    // touched, so the table's current row and state stay as they were.
    if (field == Field::Count && value.typeId() == QMetaType::QString &&
        !parseInteger(value.toString())) {
        Q_EMIT refused(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                           .arg(value.toString(), fieldName(field)));
        return false;
    }
    // The table edits its current row, so the cursor is moved to the edited row first; post is
    // called whether or not setField accepted the value.
    table_.gotoBookmark(index.row());
    table_.edit();
    const bool accepted = table_.setField(field, value);
    table_.post();
    return accepted;
}

void OrderListModel::setWarningsShown(bool shown) {
    if (shown != warningsShown_) {
        // Only the background and warning roles are announced, for every cell, since the flag
        // changes nothing but the red marking.
        warningsShown_ = shown;
        if (rowCount() > 0) {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1),
                               {Qt::BackgroundRole, WarningRole});
        }
    }
}

}  // namespace order
