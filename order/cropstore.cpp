/*
 * Keeps per-file crop positions in a hash keyed by the folded file path. open loads the hash, save
 * writes it whole after each change, and position compares an entry against the row's current
 * format and param. forgetChangedChoices drops entries whose choices no longer match the table's
 * rows, and skips the pass when the table's revision is the one last compared. A position of
 * exactly the centre is never stored, because setPosition removes the entry instead, and an empty
 * hash deletes the file.
 */
#include "order/cropstore.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "order/keyrule.h"
#include "order/ordertable.h"

namespace order {

namespace {

constexpr double kCentre = 0.5;
// A file past this is no file of ours.
constexpr qint64 kLargestFile = 64 * 1024 * 1024;

}  // namespace

void CropStore::open(const QString& path) {
    path_ = path;
    byKey_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile) {
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        bool ok = false;
        const double position = fields.value(0).toDouble(&ok);
        // The negated range test also rejects NaN, which fails both comparisons, so a line with an
        // unreadable position is skipped.
        if (fields.size() != 4 || !ok || !(position >= 0 && position <= 1)) {
            continue;  // a damaged line leaves its row at the centre
        }
        byKey_.insert(foldedKey(fields[3]), {position, fields[1], fields[2], fields[3]});
    }
}

double CropStore::position(const OrderRow& row) const {
    const auto kept = byKey_.constFind(foldedKey(row.file));
    if (kept == byKey_.constEnd() || kept->format != row.format || kept->param != row.param) {
        return kCentre;
    }
    return kept->position;
}

bool CropStore::moved(const OrderRow& row) const {
    return position(row) != kCentre;
}

void CropStore::setPosition(const OrderRow& row, double position) {
    // NaN becomes the centre and anything else is clamped, for example 1.3 is kept as 1 and -0.2
    // as 0.
    const double t = std::isnan(position) ? kCentre : std::clamp(position, 0.0, 1.0);
    if (t == kCentre) {
        byKey_.remove(foldedKey(row.file));
    } else {
        byKey_.insert(foldedKey(row.file), {t, row.format, row.param, row.file});
    }
    save();
}

void CropStore::forgetChangedChoices(const OrderTable& table) {
    if (byKey_.isEmpty() || (compared_ && comparedRevision_ == table.revision())) {
        return;
    }
    compared_ = true;
    comparedRevision_ = table.revision();
    bool forgot = false;
    for (int i = 0; i < table.rowCount(); ++i) {
        const OrderRow& row = table.row(i);
        const auto kept = byKey_.constFind(foldedKey(row.file));
        if (kept != byKey_.constEnd() && (kept->format != row.format || kept->param != row.param)) {
            byKey_.erase(kept);
            forgot = true;
        }
    }
    if (forgot) {
        save();
    }
}

void CropStore::save() const {
    if (path_.isEmpty()) {
        return;
    }
    if (byKey_.isEmpty()) {
        QFile::remove(path_);
        return;
    }
    QByteArray text;
    for (const Kept& kept : byKey_) {
        text +=
            QStringLiteral("%1\t%2\t%3\t%4\n")
                .arg(QString::number(kept.position, 'g', 17), kept.format, kept.param, kept.file)
                .toUtf8();
    }
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous file in place.
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
        file.commit();
    }
}

}  // namespace order
