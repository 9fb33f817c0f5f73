/*
 * Makes a small blue-green-red picture of a photo at a requested longest side. Pictures of a
 * recognised non-JPEG kind go through libvips: they are opened, shrunk by one factor and converted
 * to sRGB. JPEG photos are checked for size and colour model, then decoded at a reduced DCT scale
 * with an optional colour transform. Both paths end in fromRgb, which turns packed RGB rows into
 * the Picture24 layout.
 */
#include "images/thumbnail.h"

#include <vips/vips8>

#include <algorithm>
#include <cstring>
#include <memory>

#include "images/colour.h"
#include "images/jpegcodec.h"
#include "images/pictures.h"
#include "images/prepare.h"

namespace images {

namespace {

// 8-bit RGB rows as Picture24 holds them: blue, green, red.
Picture24 fromRgb(const uchar* rgb, int width, int height) {
    Picture24 picture = Picture24::blank(width, height);
    for (int y = 0; y < height; ++y) {
        // The offset is computed in size_t so that y * width * 3 cannot overflow int on a large
        // picture.
        const uchar* from = rgb + static_cast<size_t>(y) * width * 3;
        // Destination rows advance by stride, which may exceed width * 3.
        auto* to = reinterpret_cast<uchar*>(picture.bytes.data()) + y * picture.stride;
        for (int x = 0; x < width; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return picture;
}

// A phone's or an editor's picture, scaled so that its longer side is `longest` (never
// enlarged).
Picture24 otherThumbnail(const QString& path, PictureKind kind, int longest) {
    try {
        const OpenedPicture opened = openPicture(path, kind, true);
        const double factor =
            std::min(1.0, static_cast<double>(longest) / std::max(opened.width(), opened.height()));
        const vips::VImage small =
            inSrgb(factor < 1.0 ? opened.picture.resize(factor) : opened.picture, opened.colour);
        size_t size = 0;
        const std::unique_ptr<uchar, decltype(&g_free)> pixels(
            static_cast<uchar*>(small.write_to_memory(&size)), g_free);
        return fromRgb(pixels.get(), small.width(), small.height());
    } catch (const vips::VError& e) {
        // Clears libvips's error buffer so that a later failure reports only its own message.
        vips_error_clear();
        throw damagedPhoto(path, QString::fromUtf8(e.what()).trimmed());
    }
}

}  // namespace

Picture24 thumbnailOf(const QString& path, int longest) {
    // A longest of zero or below is taken as 1.
    const int side = std::max(1, longest);
    if (const std::optional<PictureKind> kind = pictureKindOf(path)) {
        return otherThumbnail(path, *kind, side);
    }
    JpegPhoto photo(path);
    refuseHuge(path, photo.width(), photo.height());
    if (!photo.decodesToRgb()) {
        throw PrepareError(QStringLiteral("нет уменьшенной копии для этого снимка"));
    }
    const bool wide = photo.width() >= photo.height();
    // Only the long side is constrained, and the other needed size is 1. For example, 6000 x 4000
    // with longest 200 already gets 750 columns at 1/8, so scale is 1.
    const int scale = decodeScale(photo.width(), photo.height(), wide ? side : 1, wide ? 1 : side);
    const std::optional<ColourSource> colour =
        colourSource(path, photo.iccProfile(), photo.channels());
    const JpegPhoto::Pixels pixels =
        photo.decode(scale, colour ? colour->transform.get() : nullptr);
    return fromRgb(pixels.rgb.get(), pixels.width, pixels.height);
}

}  // namespace images
