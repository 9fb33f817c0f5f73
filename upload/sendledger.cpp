/*
 * Keeps an order's upload state as a compact JSON file and compares it with the order as it is
 * now, so that a send can continue into its session. begin writes the whole state anew, markAtLab
 * flips one row's atLab and rewrites the file, and clear drops the state and removes the file;
 * each holds the mutex, and write relies on being called with it held. load reads the file back
 * without touching the state in memory, and rejects it whole when the session or any row is bad.
 * planContinue then pairs the loaded rows with the order's rows by photo path, occurrence by
 * occurrence.
 */
#include "upload/sendledger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

#include "upload/log.h"
#include "upload/sendrow.h"

namespace upload {

namespace {

// A ledger holds one line of a few hundred bytes a row; an order of ten thousand rows
// stays far below this.
constexpr qint64 kLargestLedger = 64 * 1024 * 1024;

// Size and time go out as decimal strings, so fromJson reads the 64-bit values back exactly with
// toLongLong, and a value that does not parse marks the row as bad.
QJsonObject toJson(const LedgerRow& row) {
    return {{QStringLiteral("file"), row.file},
            {QStringLiteral("count"), row.count},
            {QStringLiteral("format"), row.format},
            {QStringLiteral("param"), row.param},
            {QStringLiteral("paper"), row.paper},
            {QStringLiteral("crop"), row.crop},
            {QStringLiteral("size"), QString::number(row.fileSize)},
            {QStringLiteral("modified"), QString::number(row.modified)},
            {QStringLiteral("number"), row.number},
            {QStringLiteral("atLab"), row.atLab}};
}

// A row with no file, a number below 1, or a size or time that is not an integer yields nothing,
// and load then drops the whole ledger; a missing count, format or flag reads as 0, empty or
// false.
std::optional<LedgerRow> fromJson(const QJsonObject& o) {
    LedgerRow row;
    row.file = o.value(QStringLiteral("file")).toString();
    row.count = o.value(QStringLiteral("count")).toInt();
    row.format = o.value(QStringLiteral("format")).toString();
    row.param = o.value(QStringLiteral("param")).toString();
    row.paper = o.value(QStringLiteral("paper")).toString();
    row.crop = o.value(QStringLiteral("crop")).toDouble(0.5);  // none before crops were kept
    bool sizeRead = false;
    bool timeRead = false;
    row.fileSize = o.value(QStringLiteral("size")).toString().toLongLong(&sizeRead);
    row.modified = o.value(QStringLiteral("modified")).toString().toLongLong(&timeRead);
    row.number = o.value(QStringLiteral("number")).toInt();
    row.atLab = o.value(QStringLiteral("atLab")).toBool();
    if (row.file.isEmpty() || row.number < 1 || !sizeRead || !timeRead) {
        return std::nullopt;
    }
    return row;
}

}  // namespace

// Number and atLab are left out, so a row the ledger holds at the lab matches the same row built
// fresh by ledgerRow; crop is compared exactly.
bool LedgerRow::sameAs(const LedgerRow& other) const {
    return file == other.file && count == other.count && format == other.format &&
           param == other.param && paper == other.paper && crop == other.crop &&
           fileSize == other.fileSize && modified == other.modified;
}

int LedgerState::rowsAtLab() const {
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const LedgerRow& r) { return r.atLab; }));
}

// A photo missing on disk keeps fileSize and modified at -1, so it matches only a ledger row that
// was recorded while the photo was also missing; an absent count becomes 0.
LedgerRow ledgerRow(const SendRow& row, int number) {
    LedgerRow r;
    r.file = row.file;
    r.count = row.count.value_or(0);
    r.format = row.format;
    r.param = row.param;
    r.paper = row.paper;
    r.crop = row.crop;
    const QFileInfo photo(row.file);
    if (photo.exists()) {
        r.fileSize = photo.size();
        r.modified = photo.lastModified().toMSecsSinceEpoch();
    }
    r.number = number;
    return r;
}

SendLedger::SendLedger(QString path) : path_(std::move(path)) {}

void SendLedger::setPath(const QString& path) {
    const std::lock_guard<std::mutex> held(lock_);
    path_ = path;
}

QString SendLedger::path() const {
    const std::lock_guard<std::mutex> held(lock_);
    return path_;
}

std::optional<LedgerState> SendLedger::load() const {
    const QString from = path();
    QFile file(from);
    if (from.isEmpty() || !file.exists()) {
        return std::nullopt;
    }
    // A file over the size limit counts as unreadable and is not parsed.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestLedger) {
        qCWarning(lcUpload) << "the upload state" << from << "cannot be read";
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject top = document.object();
    LedgerState state;
    state.session = top.value(QStringLiteral("session")).toString();
    // A ledger with a session but no "rows" loads as an empty state, which planContinue treats as
    // nothing to continue, because rowsAtLab is 0.
    bool whole =
        error.error == QJsonParseError::NoError && document.isObject() && !state.session.isEmpty();
    for (const QJsonValue& value : top.value(QStringLiteral("rows")).toArray()) {
        const std::optional<LedgerRow> row = fromJson(value.toObject());
        whole = whole && row.has_value();
        if (row) {
            state.rows.push_back(*row);
        }
    }
    if (!whole) {
        // A damaged state offers no continue: the next send is a plain one.
        qCWarning(lcUpload) << "the upload state" << from << "is damaged and is not used";
        return std::nullopt;
    }
    return state;
}

// The state in memory is replaced even when the write fails; the result reports only the file.
bool SendLedger::begin(const QString& session, std::vector<LedgerRow> rows) {
    const std::lock_guard<std::mutex> held(lock_);
    state_ = {session, std::move(rows)};
    return write();
}

// The session check ignores an "Ok" for a session the ledger no longer holds; only the first row
// with that number is marked.
bool SendLedger::markAtLab(const QString& session, int number) {
    const std::lock_guard<std::mutex> held(lock_);
    if (session != state_.session) {
        return false;
    }
    const auto row = std::find_if(state_.rows.begin(), state_.rows.end(),
                                  [&](const LedgerRow& r) { return r.number == number; });
    if (row == state_.rows.end()) {
        return false;
    }
    row->atLab = true;
    return write();
}

// An empty path or a file already gone counts as success.
bool SendLedger::clear() {
    const std::lock_guard<std::mutex> held(lock_);
    state_ = {};
    if (path_.isEmpty() || !QFile::exists(path_)) {
        return true;
    }
    if (!QFile::remove(path_)) {
        qCWarning(lcUpload) << "the upload state" << path_ << "could not be removed";
        return false;
    }
    return true;
}

// Must be called with lock_ held. QSaveFile replaces the old file only on commit, so a write cut
// short leaves the previous state readable.
bool SendLedger::write() {
    if (path_.isEmpty()) {
        return true;  // a send that keeps no state (a test of the run alone)
    }
    QJsonArray rows;
    for (const LedgerRow& row : state_.rows) {
        rows.append(toJson(row));
    }
    const QJsonObject top{{QStringLiteral("session"), state_.session},
                          {QStringLiteral("rows"), rows}};
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(top).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qCWarning(lcUpload) << "the upload state" << path_
                            << "could not be written:" << file.errorString();
        return false;
    }
    return true;
}

// Example: the ledger holds a (number 1, at lab) and b (number 2, not answered), and the order is
// a unchanged, then b, then a new c; the plan is numbers 1, 2, 3, skip true, false, false, and
// atLab 1.
ContinuePlan planContinue(const std::optional<LedgerState>& ledger,
                          const std::vector<LedgerRow>& order) {
    ContinuePlan plan;
    if (!ledger || ledger->rowsAtLab() == 0) {
        return plan;
    }
    // Rows are matched by their photo's path; a path the order holds more than once
    // (the command line allows it) matches its occurrences in their order.
    QHash<QString, std::vector<const LedgerRow*>> byFile;
    // One past the largest number in the ledger, so a row added since never reuses a number.
    int nextNumber = 1;
    for (const LedgerRow& row : ledger->rows) {
        byFile[row.file].push_back(&row);
        nextNumber = std::max(nextNumber, row.number + 1);
    }
    QHash<QString, size_t> inOrder;
    for (const LedgerRow& row : order) {
        ++inOrder[row.file];
    }
    // For each path, the ledger occurrences beyond the count the order still holds are the ones
    // that left; any of them at the lab bars continuing.
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
        const std::vector<const LedgerRow*>& rows = it.value();
        for (size_t k = inOrder.value(it.key(), 0); k < rows.size(); ++k) {
            if (rows[k]->atLab) {
                plan.gone << rows[k]->file;
            }
        }
    }
    if (!plan.gone.isEmpty()) {
        plan.offer = ContinuePlan::Offer::Barred;
        return plan;
    }
    plan.offer = ContinuePlan::Offer::Ask;
    plan.session = ledger->session;
    QHash<QString, size_t> seen;
    // The k-th occurrence of a path in the order takes the k-th ledger row of that path; an
    // occurrence with no such row gets the next free number.
    for (const LedgerRow& row : order) {
        const std::vector<const LedgerRow*>& rows = byFile[row.file];
        const size_t k = seen[row.file]++;
        const LedgerRow* was = k < rows.size() ? rows[k] : nullptr;
        const bool held = was != nullptr && was->atLab && was->sameAs(row);
        plan.numbers.push_back(was != nullptr ? was->number : nextNumber++);
        plan.skip.push_back(held);
        plan.atLab += held ? 1 : 0;
    }
    return plan;
}

}  // namespace upload
