/*
 * Adds one photo file to an open order as a new row. A path already listed, missing, a directory
 * or unreadable as a photo is turned away. Otherwise the row starts with count 1, the given
 * format, the first parameter and paper choices, and the photo's probed size, width and height,
 * then goes in at its sorted place.
 */
#include "order/addfile.h"

#include <QFileInfo>

#include "order/choices.h"
#include "order/keyrule.h"
#include "order/ordertable.h"
#include "order/readjpeginfo.h"

namespace order {

AddOutcome addFile(OrderTable& table, const QString& path, const QString& format, Field sortField,
                   bool ascending) {
    if (!table.isOpen()) {
        throw OrderClosedError(
            QStringLiteral("Файл %1 не добавлен: список заказа закрыт, потому что файл заказа "
                           "%2 не удалось прочитать.")
                .arg(path, table.fileName()));
    }
    // The listing check comes before any disk access, so a listed path that no longer exists still
    // reports AlreadyListed rather than Refused.
    if (table.locate(path)) {
        return AddOutcome::AlreadyListed;
    }
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        return AddOutcome::Refused;
    }
    const std::optional<JpegInfo> probed = ReadPhotoInfo(path);
    if (!probed) {
        return AddOutcome::Refused;
    }
    OrderRow row;
    row.file = path;
    row.count = 1;
    row.setValue(Field::Format, format);
    row.param = paramChoices().constFirst();
    row.paper = paperChoices().constFirst();
    row.size = probed->size;
    row.width = probed->width;
    row.height = probed->height;
    table.appendSorted(row, sortField, ascending);
    return AddOutcome::Added;
}

bool hasJpegExtension(const QString& path) {
    const QString extension = foldedExtension(path);
    return extension == QLatin1String(".JPG") || extension == QLatin1String(".JPEG");
}

}  // namespace order
