/*
 * Makes the errors for photos that cannot be prepared: damagedPhoto logs the library's text and
 * words the customer's message by the file's kind, and refuseHuge refuses pictures over 250
 * million pixels.
 */
#include "images/prepareerror.h"

#include "images/log.h"
#include "images/pictureheader.h"

namespace images {

PrepareError damagedPhoto(const QString& path, const QString& libraryText) {
    qCWarning(lcImages) << path << ":" << libraryText;
    // JPEG and unreadable files give none here, so they get the message that names JPEG.
    if (pictureKindOf(path)) {
        return PrepareError(QStringLiteral("файл повреждён или это не фотография"));
    }
    return PrepareError(QStringLiteral("файл повреждён или это не фотография в формате JPEG"));
}

namespace {

// Pictures larger than this are refused: no camera makes them, decompression bombs do.
constexpr double kMaxPixels = 250e6;

}  // namespace

void refuseHuge(const QString& path, int width, int height) {
    // Multiplied in double, so 50000 × 50000 (2.5e9) cannot overflow int.
    if (static_cast<double>(width) * height > kMaxPixels) {
        qCWarning(lcImages) << path << "is too large:" << width << "x" << height;
        throw PrepareError(
            QStringLiteral("снимок слишком велик (%1 × %2 точек)").arg(width).arg(height));
    }
}

}  // namespace images
