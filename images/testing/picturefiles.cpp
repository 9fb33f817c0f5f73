/*
 * Builds test pictures and their files at run time: a Display P3 profile made with LittleCMS, a
 * four-patch picture, and files written from it by libvips or by an outside HEIC encoder.
 * writePicture applies its options in a fixed order: transparency, then 16 bits, then a second
 * page, then the profile, then it picks a saver by the path's extension. Every writer reports a
 * problem as a gtest failure and returns false instead of throwing, so a test can check the result
 * and stop.
 */
#include "images/testing/picturefiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QFile>
#include <QProcess>
#include <memory>

namespace testing_support {

using vips::VImage;

QByteArray displayP3Profile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    // A LittleCMS type 4 parametric curve, its parameters in the order gamma, a, b, c, d.
    const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> p3(
        cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);
    cmsFreeToneCurve(curve);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Display P3");
    cmsWriteTag(p3.get(), cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only sets size; the second writes that many bytes into the
    // buffer.
    cmsSaveProfileToMem(p3.get(), nullptr, &size);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(p3.get(), bytes.data(), &size);
    return bytes;
}

VImage patchPicture(int width, int height, bool whiteCorner) {
    // The halves round down, and the right and bottom patches take the remainder, so odd sizes are
    // filled exactly: width 5 gives a left patch of 2 and a right one of 3.
    const int w = width / 2;
    const int h = height / 2;
    const auto patch = [](int pw, int ph, std::vector<double> colour) {
        // Adding the colour vector to a black picture sets each band to its number; the sum is a
        // float picture, hence the cast back to 8 bits.
        return (VImage::black(pw, ph, VImage::option()->set("bands", 3)) + colour)
            .cast(VIPS_FORMAT_UCHAR);
    };
    const VImage top = patch(w, h, {220, 30, 30})
                           .join(patch(width - w, h, {40, 200, 60}), VIPS_DIRECTION_HORIZONTAL);
    const double corner = whiteCorner ? 255 : 128;
    const VImage bottom = patch(w, height - h, {30, 60, 210})
                              .join(patch(width - w, height - h, {corner, corner, corner}),
                                    VIPS_DIRECTION_HORIZONTAL);
    return top.join(bottom, VIPS_DIRECTION_VERTICAL)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

namespace {

VImage withAlpha(const VImage& picture) {
    const int w = picture.width() / 2;
    const int h = picture.height() / 2;
    // Opaque (255) everywhere, with a zero rectangle inserted from (w, h) to the far corner, so
    // only the bottom-right grey patch is transparent.
    VImage alpha = (VImage::black(picture.width(), picture.height()) + 255)
                       .insert(VImage::black(picture.width() - w, picture.height() - h), w, h)
                       .cast(VIPS_FORMAT_UCHAR);
    return picture.bandjoin(alpha);
}

VImage deeper(const VImage& picture) {
    // Multiplying by 257 maps 255 to exactly 65535; the product is a wider format, so it is cast
    // back to 16 bits.
    return (picture.cast(VIPS_FORMAT_USHORT) * 257)
        .cast(VIPS_FORMAT_USHORT)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
}

}  // namespace

bool writePicture(const QString& path, const VImage& picture, const PictureOptions& options) {
    try {
        VImage out = options.transparentCorner ? withAlpha(picture) : picture;
        if (options.sixteenBits) {
            out = deeper(out);
        }
        if (options.secondPage) {
            const VImage green = (VImage::black(out.width(), out.height(),
                                                VImage::option()->set("bands", out.bands())) +
                                  std::vector<double>(static_cast<size_t>(out.bands()), 0))
                                     .cast(out.format());
            std::vector<double> greenish(static_cast<size_t>(out.bands()), 0);
            // Only the second band is set to full scale, 65535 for 16-bit pictures and 255
            // otherwise.
            greenish[1] = out.format() == VIPS_FORMAT_USHORT ? 65535 : 255;
            out = out.join((green + greenish).cast(out.format()), VIPS_DIRECTION_VERTICAL)
                      .copy(VImage::option()->set("interpretation", out.interpretation()));
            // page-height set to the original height makes the stacked picture load as two pages
            // or frames, each shown for 100 ms.
            out.set("page-height", picture.height());
            out.set("delay", std::vector<int>{100, 100});
        }
        if (!options.icc.isEmpty()) {
            // The metadata goes onto a fresh copy, so the image passed in is left unchanged.
            out = out.copy();
            // The image owns this duplicate of the profile bytes and frees it through
            // vips_area_free_cb.
            out.set(VIPS_META_ICC_NAME, reinterpret_cast<VipsCallbackFn>(vips_area_free_cb),
                    g_memdup2(options.icc.constData(), static_cast<gsize>(options.icc.size())),
                    static_cast<size_t>(options.icc.size()));
        }
        const QByteArray file = QFile::encodeName(path);
        if (path.endsWith(QLatin1String(".webp"))) {
            out.webpsave(file.constData(), VImage::option()->set("lossless", true));
        } else if (path.endsWith(QLatin1String(".jpg"))) {
            out.jpegsave(file.constData(), VImage::option()->set("Q", 95));
        } else {
            // Any other extension (.png, .tif) lets libvips choose the saver from the file name.
            out.write_to_file(file.constData());
        }
        return true;
    } catch (const vips::VError& e) {
        // Clears libvips's error buffer so this message does not carry over into later errors.
        vips_error_clear();
        ADD_FAILURE() << path.toStdString() << " not written: " << e.what();
        return false;
    }
}

namespace {

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Fails on a timeout after 60 seconds, a crash or a nonzero exit; errorString covers a program
    // that could not be started.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString()
                      << process.errorString().toStdString();
        return false;
    }
    return true;
}

}  // namespace

bool writeHeic(const QString& from, const QString& heic, const QStringList& arguments) {
    // heif-enc is run as: -q 95, the extra arguments, -o HEIC, then the input file last.
    return run(QStringLiteral("heif-enc"), QStringList{QStringLiteral("-q"), QStringLiteral("95")} +
                                               arguments +
                                               QStringList{QStringLiteral("-o"), heic, from});
}

bool writeTurnedHeic(const QString& from, const QString& heic, int orientation,
                     std::optional<int> primaries) {
    QStringList arguments{from, heic, QString::number(orientation)};
    if (primaries) {
        arguments << QString::number(*primaries);
    }
    // Runs the program the macro names with IN OUT ORIENTATION and, when given, PRIMARIES.
    return run(QStringLiteral(KORVELLA_HEIF_ENCODE), arguments);
}

}  // namespace testing_support
