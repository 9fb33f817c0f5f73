#include "images/pictures.h"

#include <cstring>

#include "images/heifcolour.h"
#include "images/log.h"
#include "images/prepareerror.h"
#include "platform/jpeg/jpegcoder.h"

namespace images {

using vips::VImage;

namespace {

// What a loader that decodes a picture whole holds for each of its pixels at most: libheif
// its planes (up to 4:4:4) and the RGB it makes of them, twice as much above 8 bits;
// libwebp RGBA and its planes.
double wholeDecodeBytes(const VImage& picture, PictureKind kind) {
    const double pixels = static_cast<double>(picture.width()) * picture.height();
    if (kind == PictureKind::Heif) {
        const bool deep =
            picture.get_typeof("heif-bitdepth") != 0 && picture.get_int("heif-bitdepth") > 8;
        return pixels * (deep ? 12 : 6);
    }
    if (kind == PictureKind::Webp) {
        return pixels * 5.5;
    }
    return 0;  // PNG and TIFF stream from their files
}

QByteArray embeddedProfile(const VImage& picture) {
    if (picture.get_typeof(VIPS_META_ICC_NAME) == 0) {
        return {};
    }
    size_t size = 0;
    const void* data = picture.get_blob(VIPS_META_ICC_NAME, &size);
    if (size > static_cast<size_t>(kLargestProfile)) {
        return QByteArray(static_cast<qsizetype>(kLargestProfile) + 1, '\0');  // refused so
    }
    return {static_cast<const char*>(data), static_cast<qsizetype>(size)};
}

// White under the picture's transparency, in its own numbers.
VImage onWhite(const VImage& picture) {
    const double white = picture.format() == VIPS_FORMAT_USHORT ? 65535 : 255;
    return picture.flatten(VImage::option()->set(
        "background", std::vector<double>(static_cast<size_t>(picture.bands() - 1), white)));
}

VImage threeBands(const VImage& picture) {
    VImage rgb = picture;
    if (rgb.bands() < 3) {
        const VImage grey = rgb.extract_band(0);
        rgb = VImage::bandjoin({grey, grey, grey});
    } else if (rgb.bands() > 3) {
        rgb = rgb.extract_band(0, VImage::option()->set("n", 3));
    }
    return rgb.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

OpenedPicture prepared(const QString& path, PictureKind kind, VImage picture) {
    const VipsInterpretation kindOf = picture.interpretation();
    const bool cmyk = kindOf == VIPS_INTERPRETATION_CMYK;
    const bool plain =
        picture.format() == VIPS_FORMAT_UCHAR || picture.format() == VIPS_FORMAT_USHORT;
    if (!plain ||
        !(cmyk || kindOf == VIPS_INTERPRETATION_sRGB || kindOf == VIPS_INTERPRETATION_RGB16 ||
          kindOf == VIPS_INTERPRETATION_B_W || kindOf == VIPS_INTERPRETATION_GREY16 ||
          kindOf == VIPS_INTERPRETATION_MULTIBAND)) {
        // Floating-point, Lab and the like, which cameras and phones do not make: libvips
        // converts them as it knows, without a profile.
        qCInfo(lcImages) << path << "is converted by libvips from" << kindOf;
        return {threeBands(picture.colourspace(VIPS_INTERPRETATION_sRGB)), std::nullopt};
    }
    const Channels channels = cmyk                  ? Channels::Cmyk
                              : picture.bands() < 3 ? Channels::Grey
                                                    : Channels::Rgb;
    QByteArray icc = embeddedProfile(picture);
    if (icc.isEmpty() && kind == PictureKind::Heif && channels == Channels::Rgb) {
        icc = heifColourProfile(path);
    }
    std::optional<ColourSource> colour = colourSource(path, icc, channels);
    if (!cmyk && picture.has_alpha()) {
        picture = onWhite(picture);
    }
    if (picture.format() == VIPS_FORMAT_USHORT) {
        picture = picture.cast(VIPS_FORMAT_UCHAR, VImage::option()->set("shift", true));
    }
    if (cmyk) {
        // As libvips loads a CMYK JPEG: converted as it is loaded, by its profile or, without
        // one, by libvips's own CMYK profile.
        const VImage four =
            picture.extract_band(0, VImage::option()->set("n", 4))
                .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
        return {
            threeBands(colour ? inSrgb(four, colour) : four.colourspace(VIPS_INTERPRETATION_sRGB)),
            std::nullopt};
    }
    return {threeBands(picture), std::move(colour)};
}

}  // namespace

int OpenedPicture::width() const {
    return picture.width();
}

int OpenedPicture::height() const {
    return picture.height();
}

OpenedPicture openPicture(const QString& path, PictureKind kind, bool sequential) {
    try {
        const VImage loaded = loadPictureFile(path, kind, sequential);
        refuseHuge(path, loaded.width(), loaded.height());
        if (wholeDecodeBytes(loaded, kind) > static_cast<double>(jpeg::kMaxDecodeMemory)) {
            qCWarning(lcImages) << path << "would take more memory to decode than a photo may";
            throw PrepareError(QStringLiteral("снимок слишком велик (%1 × %2 точек)")
                                   .arg(loaded.width())
                                   .arg(loaded.height()));
        }
        return prepared(path, kind, loaded);
    } catch (const vips::VError& e) {
        vips_error_clear();
        throw damagedPhoto(path, QString::fromUtf8(e.what()).trimmed());
    } catch (const PrepareError&) {
        throw;
    } catch (const platform::Error& e) {
        qCWarning(lcImages) << path << ":" << e.text();
        throw PrepareError(e.text());
    }
}

}  // namespace images
