/*
 * Keeps the order as a list of stored rows with a cursor and one edit buffer, loaded from and
 * saved to a single file. Edits and appends go into buffer_ and reach the stored rows only through
 * post(), which checkBrowseMode() calls before cursor moves, sorts, look-ups, deletions and
 * inserts. Each change to the stored rows raises revision_, adjusts keyCount_ through indexKey()
 * and sets changed_, so that close() or the destructor saves it. open() must succeed before any
 * change is accepted. openSettingAsideDamaged wraps open() for start-up and moves an unreadable
 * file out of the way.
 */
#include "order/ordertable.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalBlocker>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "order/keyrule.h"
#include "order/log.h"
#include "platform/regularfile.h"

namespace order {

OrderTable::OrderTable(QObject* parent) : QObject(parent) {}

OrderTable::~OrderTable() {
    // Signals are blocked for the whole destructor, so the dataChanged emitted by close() reaches
    // no listener.
    const QSignalBlocker quiet(this);
    if (!isOpen()) {
        return;
    }
    if (const platform::Done closed = close(); !closed) {
        qCWarning(lcOrder) << "the order could not be saved at the end:" << closed.error();
    }
}

platform::Done OrderTable::open() {
    // Reopening an open table closes it first, so its changes are saved. If that save fails, the
    // table stays open with its rows and the failure is returned.
    if (isOpen()) {
        if (platform::Done closed = close(); !closed) {
            return closed;
        }
    }
    // This is the result when the file is missing: the standard layout and no rows.
    OrderFileContents contents{OrderFileLayout::standard(), {}};
    platform::RegularFile file(fileName_);
    // No file (nor a folder for it) is an empty order, not a damaged one.
    if (file.isOpen() || (file.error() != ENOENT && file.error() != ENOTDIR)) {
        std::optional<QByteArray> bytes;
        if (!file.isOpen()) {
            return platform::Failure{
                QStringLiteral("Cannot open file \"%1\". %2").arg(fileName_, file.errorText())};
        }
        if (!file.isRegular()) {
            return platform::Failure{
                QStringLiteral("Файл заказа %1 не является обычным файлом.").arg(fileName_)};
        }
        // The size is checked before reading, so an oversized file is never loaded. readAll is
        // capped as well. A read that fails with error code 0 gets the "too large" message. With
        // the 64 MB limit, the message names 64.
        if (file.size() > kMaxOrderFileBytes || !(bytes = file.readAll(kMaxOrderFileBytes))) {
            return platform::Failure{
                file.size() > kMaxOrderFileBytes || file.error() == 0
                    ? QStringLiteral("Файл заказа %1 больше %2 МБ: такого заказа не бывает.")
                          .arg(fileName_)
                          .arg(kMaxOrderFileBytes / (1024 * 1024))
                    : QStringLiteral("Файл заказа %1 не читается: %2")
                          .arg(fileName_, file.errorText())};
        }
        // On a parse failure the table keeps its Closed state, because nothing below has run yet.
        platform::Result<OrderFileContents> parsed = parseOrderFile(*bytes);
        if (!parsed) {
            return parsed.failure();
        }
        contents = std::move(*parsed);
    }
    // State is replaced only after reading and parsing have succeeded. setRows also raises the
    // revision and rebuilds the key index.
    layout_ = std::move(contents.layout);
    setRows(std::move(contents.rows));
    position_ = rows_.empty() ? -1 : 0;
    state_ = State::Browse;
    // A freshly loaded file has nothing to save.
    changed_ = false;
    Q_EMIT dataChanged();
    return {};
}

platform::Done OrderTable::close() {
    if (!isOpen()) {
        return {};
    }
    // A pending edit is posted so that it is included in the save.
    checkBrowseMode();
    if (changed_) {
        // This returns before the rows are dropped, so a failed save leaves everything in place.
        if (platform::Done saved = save(); !saved) {
            return saved;
        }
    }
    setRows({});
    position_ = -1;
    // The layout is reset so that a later open of a missing file writes the standard header.
    layout_ = OrderFileLayout::standard();
    state_ = State::Closed;
    Q_EMIT dataChanged();
    return {};
}

// The key index is rebuilt from scratch and the known sort order is forgotten, because the new
// rows need not be in any order.
void OrderTable::setRows(std::vector<StoredRow> rows) {
    ++revision_;
    rows_ = std::move(rows);
    keyCount_.clear();
    for (const StoredRow& stored : rows_) {
        indexKey(stored.row.file, 1);
    }
    sortedBy_.reset();
}

// Pass +1 when a row takes a key and -1 when it gives one up. An entry is removed once it reaches
// 0, so contains() in locate() means at least one row holds the key. operator[] inserts a 0 for an
// absent key, and a -1 then removes it again.
void OrderTable::indexKey(const QString& file, int delta) {
    int& count = keyCount_[foldedKey(file)];
    count += delta;
    if (count <= 0) {
        keyCount_.remove(foldedKey(file));
    }
}

platform::Done OrderTable::save() {
    platform::Done saved = saveTo(fileName_);
    // changed_ is cleared only on success, so a failed save is tried again at close().
    if (saved) {
        changed_ = false;
    }
    return saved;
}

platform::Done OrderTable::saveTo(const QString& path) const {
    // QSaveFile writes to a temporary file and commit() replaces the target. A failure at open,
    // write or commit leaves the old file untouched. The user's message names only the path; the
    // details go to the log.
    QSaveFile file(path);
    const QByteArray bytes = serializeOrderFile(layout_, rows_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcOrder) << "saving failed:" << path << file.errorString();
        return platform::Failure{QStringLiteral("Unable to write to csv file %1").arg(path)};
    }
    return {};
}

const OrderRow& OrderTable::current() const {
    // This row is returned when browsing with no current row, which covers an empty or closed
    // table.
    static const OrderRow none;
    if (state_ == State::Edit || state_ == State::Append) {
        // While appending, this is the unsaved new row, not any stored one.
        return buffer_;
    }
    return position_ >= 0 ? rows_[position_].row : none;
}

void OrderTable::checkBrowseMode() {
    if (state_ == State::Edit || state_ == State::Append) {
        // Pending work is committed here, never discarded.
        post();
    }
}

void OrderTable::moveTo(int position) {
    checkBrowseMode();
    if (rows_.empty()) {
        return;
    }
    // Example with 5 rows: moveTo(7) goes to 4. next() on the last row clamps to the same position
    // and returns without emitting a signal.
    position = std::clamp(position, 0, rowCount() - 1);
    if (position == position_) {
        return;
    }
    position_ = position;
    Q_EMIT afterScroll();
    Q_EMIT dataChanged();
}

void OrderTable::first() {
    moveTo(0);
}
void OrderTable::last() {
    moveTo(rowCount() - 1);
}
void OrderTable::next() {
    moveTo(position_ + 1);
}
void OrderTable::prior() {
    moveTo(position_ - 1);
}
void OrderTable::moveBy(int rows) {
    moveTo(position_ + rows);
}
void OrderTable::gotoBookmark(int bookmark) {
    moveTo(bookmark);
}

bool OrderTable::append() {
    if (!isOpen()) {
        return false;
    }
    checkBrowseMode();
    // Any earlier edit has already been posted by checkBrowseMode, so clearing the buffer loses
    // nothing.
    buffer_ = OrderRow();
    state_ = State::Append;
    return true;
}

void OrderTable::edit() {
    // This does nothing with no current row. setField then finds the state still Browse and
    // returns false.
    if (state_ != State::Browse || position_ < 0) {
        return;
    }
    buffer_ = rows_[position_].row;
    state_ = State::Edit;
}

bool OrderTable::setField(Field field, const QVariant& value) {
    if (state_ == State::Browse) {
        edit();
    }
    if (state_ == State::Edit) {
        // Read-only flags and the validator apply only to existing rows. Values set while
        // appending are stored unchecked.
        if (readOnly_[static_cast<int>(field)] || (validator_ && !validator_(field, value))) {
            return false;
        }
    } else if (state_ != State::Append) {
        return false;
    }
    buffer_.setValue(field, value);
    return true;
}

void OrderTable::post() {
    if (state_ == State::Append) {
        // An appended row has no line as read. Because it may break the known order, sortedBy_ is
        // dropped and the cursor moves onto the new row.
        rows_.push_back({buffer_, std::nullopt});
        indexKey(buffer_.file, 1);
        sortedBy_.reset();
        ++revision_;
        position_ = rowCount() - 1;
        state_ = State::Browse;
        changed_ = true;
        Q_EMIT afterScroll();
        Q_EMIT dataChanged();
    } else if (state_ == State::Edit) {
        StoredRow& stored = rows_[position_];
        // Only a real difference updates the key index, the sort order and the revision. changed_
        // is set even when the row is unchanged.
        if (!(stored.row == buffer_)) {
            indexKey(stored.row.file, -1);
            indexKey(buffer_.file, 1);
            stored.row = buffer_;
            stored.lineAsRead.reset();
            sortedBy_.reset();
            ++revision_;
        }
        state_ = State::Browse;
        changed_ = true;
        Q_EMIT dataChanged();
    }
}

void OrderTable::cancel() {
    // The buffer is abandoned without posting, and the stored row stays as it was.
    if (state_ == State::Edit || state_ == State::Append) {
        state_ = State::Browse;
        Q_EMIT dataChanged();
    }
}

bool OrderTable::locate(const QString& path) {
    checkBrowseMode();
    // The hash check refuses an absent key without a pass over the rows. The scan then finds the
    // first matching row with keysEqual.
    if (!keyCount_.contains(foldedKey(path))) {
        return false;
    }
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const StoredRow& stored) {
        return keysEqual(stored.row.file, path);
    });
    if (it == rows_.end()) {
        return false;
    }
    const int found = static_cast<int>(it - rows_.begin());
    if (found != position_) {
        position_ = found;
        Q_EMIT afterScroll();
    }
    // This is emitted even when the cursor did not move, so views show the found row.
    Q_EMIT dataChanged();
    return true;
}

int compareFieldValues(Field field, const OrderRow& a, const OrderRow& b) {
    // Integer fields compare as doubles with a tolerance. Example: 3 and 3.01 are equal, while 3
    // and 3.03 give -1. An empty value counts as 99999.9, so in ascending order it follows any
    // count below that.
    if (isIntegerField(field)) {
        constexpr double kNotANumber = 99999.9;
        constexpr double kTolerance = 0.02;
        const QVariant x = a.value(field);
        const QVariant y = b.value(field);
        const double dx = x.isNull() ? kNotANumber : x.toDouble();
        const double dy = y.isNull() ? kNotANumber : y.toDouble();
        if (std::fabs(dx - dy) <= kTolerance) {
            return 0;
        }
        return dx < dy ? -1 : 1;
    }
    return compareKeys(a.text(field), b.text(field));
}

void OrderTable::sort(Field field, bool ascending) {
    if (!isOpen()) {
        return;
    }
    checkBrowseMode();
    // The sort is stable, and descending order flips the comparison instead of reversing the list,
    // so rows that compare equal keep their earlier order in both directions.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const StoredRow& a, const StoredRow& b) {
        const int order = compareFieldValues(field, a.row, b.row);
        return ascending ? order < 0 : order > 0;
    });
    // This records the order appendSorted relies on. The reordered rows are also marked changed so
    // the new order is saved.
    sortedBy_ = std::make_pair(field, ascending);
    ++revision_;
    changed_ = true;
    position_ = rows_.empty() ? -1 : 0;
    Q_EMIT afterScroll();
    Q_EMIT dataChanged();
}

bool OrderTable::appendSorted(const OrderRow& row, Field field, bool ascending) {
    if (!isOpen()) {
        return false;
    }
    checkBrowseMode();
    // When the table is not known to be in this order, the row is appended and the whole table is
    // sorted. That sort records sortedBy_, so later calls take the fast path.
    if (sortedBy_ != std::make_pair(field, ascending)) {
        append();
        buffer_ = row;
        post();
        sort(field, ascending);
        return true;
    }
    // After every row that does not sort behind the new one, as a stable sort of the
    // table with the row appended would place it.
    const auto place = std::upper_bound(
        rows_.begin(), rows_.end(), row, [&](const OrderRow& value, const StoredRow& stored) {
            const int order = compareFieldValues(field, value, stored.row);
            return ascending ? order < 0 : order > 0;
        });
    // Example, ascending by count with counts 1, 2, 2, 5: a new row with count 2 goes after both
    // 2s, at index 3. sortedBy_ stays as it is, because the order still holds.
    rows_.insert(place, StoredRow{row, std::nullopt});
    indexKey(row.file, 1);
    ++revision_;
    changed_ = true;
    position_ = 0;
    Q_EMIT afterScroll();
    Q_EMIT dataChanged();
    return true;
}

void OrderTable::deleteRows(int from, int to) {
    checkBrowseMode();
    // Bounds are clamped, so deleteRows(-3, 10) on 5 rows removes all of them. Key counts are
    // lowered before the rows are erased.
    from = std::max(from, 0);
    to = std::min(to, rowCount() - 1);
    if (from > to) {
        return;
    }
    for (int i = from; i <= to; ++i) {
        indexKey(rows_[i].row.file, -1);
    }
    rows_.erase(rows_.begin() + from, rows_.begin() + to + 1);
    ++revision_;
    if (rows_.empty()) {
        position_ = -1;
    } else {
        // Example: 5 rows with the cursor on 4, delete 0..1. Three rows remain, 4 is not below 3,
        // so the cursor goes to 2. With the cursor on 1 it would go to 0. Removing rows keeps the
        // order, so sortedBy_ is kept.
        position_ = position_ < rowCount() ? 0 : rowCount() - 1;
    }
    changed_ = true;
    Q_EMIT afterScroll();
    Q_EMIT dataChanged();
}

void OrderTable::empty() {
    if (!isOpen()) {
        return;
    }
    // An edit in progress is dropped without posting, because its row is about to go.
    if (state_ == State::Edit || state_ == State::Append) {
        state_ = State::Browse;
    }
    rows_.clear();
    keyCount_.clear();
    ++revision_;
    position_ = -1;
    // The file is removed at once, not at the next save.
    QFile::remove(fileName_);
    Q_EMIT afterScroll();
    Q_EMIT dataChanged();
}

bool OrderTable::insertRows(const std::vector<std::pair<int, OrderRow>>& rows) {
    if (!isOpen() || rows.empty()) {
        return false;
    }
    checkBrowseMode();
    for (const auto& [at, row] : rows) {
        // Each row is inserted in turn, so each position counts the rows already put back.
        // Example: b at 1 and d at 3 go back into a, c, e to give a, b, c, d, e. A position past
        // the end appends the row.
        const int place = std::clamp(at, 0, rowCount());
        rows_.insert(rows_.begin() + place, StoredRow{row, std::nullopt});
        indexKey(row.file, 1);
    }
    // Back where they were, the order the rows are known to be in holds again.
    ++revision_;
    changed_ = true;
    position_ = std::clamp(rows.front().first, 0, rowCount() - 1);
    Q_EMIT afterScroll();
    Q_EMIT dataChanged();
    return true;
}

void OrderTable::refresh() {
    Q_EMIT dataChanged();
}

platform::Done openSettingAsideDamaged(OrderTable& table) {
    // At start-up the table is closed, so this open does nothing but read.
    const platform::Done opened = table.open();
    if (opened) {
        return opened;
    }
    QString message = opened.error();
    // The first free name of Data.csv.damaged, Data.csv.damaged.2, ...: an earlier
    // damaged order is never overwritten.
    QString aside;
    // Copy 1 gets no numeric suffix. Up to kMaxDamagedCopies names are tried, and a failed rename
    // moves on to the next name.
    for (int copy = 1; copy <= kMaxDamagedCopies && aside.isEmpty(); ++copy) {
        const QString name = table.fileName() + QStringLiteral(".damaged") +
                             (copy == 1 ? QString() : QStringLiteral(".%1").arg(copy));
        // exists() follows links and reports false for a dangling one, so isSymLink() is checked
        // as well; a link's name is never used.
        if (!QFileInfo(name).exists() && !QFileInfo(name).isSymLink() &&
            QFile::rename(table.fileName(), name)) {
            aside = name;
        }
    }
    if (aside.isEmpty()) {
        qCWarning(lcOrder) << "the damaged order file could not be set aside:" << table.fileName();
        return platform::Failure{
            message + QStringLiteral("\r\n\r\nФайл заказа %1 не удалось отложить, поэтому "
                                     "список закрыт: фотографии в него не добавляются. "
                                     "Переместите этот файл и запустите программу снова.")
                          .arg(table.fileName())};
    }
    qCWarning(lcOrder) << "the damaged order file was set aside as" << aside;
    message +=
        QStringLiteral("\r\n\r\nФайл заказа сохранён как %1, список начат заново.").arg(aside);
    // With the file moved away, this open normally starts an empty order.
    if (const platform::Done reopened = table.open(); !reopened) {
        message +=
            QStringLiteral("\r\n\r\nНовый список открыть не удалось: %1").arg(reopened.error());
    }
    // A failure is returned even after a successful reopen, so the caller shows the user what
    // happened to the file.
    return platform::Failure{message};
}

}  // namespace order
