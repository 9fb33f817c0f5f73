/*
 * Checks that each non-JPEG kind is read, printed, previewed and thumbnailed like a JPEG of the
 * same patches. For each Kind, write makes the picture in a fresh folder, and twinOf writes
 * twin.jpg beside it from the case name alone. The test then compares the header fields, both
 * print modes, the preview cache and a 60-pixel thumbnail by sampling the four quarter centres.
 * Two more tests check that a hand-built oversized PNG and a truncated PNG are refused with their
 * messages, and that the kind is told from the first bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <vips/vips8>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "images/pictureheader.h"
#include "images/prepare.h"
#include "images/preview.h"
#include "images/testing/picturefiles.h"
#include "images/tests/printformat.h"
#include "images/thumbnail.h"
#include "images/vipsinit.h"

// Pictures as phones and editors save them, made here from one picture of four patches:
// each is read by its header, and its print, preview and thumbnail show what the same
// picture as a JPEG shows (its rotation applied, transparency on white, 16 bits reduced,
// its colours converted, its first page), within the error of lossy coding.

using testing_support::PictureOptions;
using vips::VImage;

namespace {

// This is the patch picture's default size. Portrait cases swap the two values, and Kind uses them
// as the default expected header size.
constexpr int kWidth = 240;
constexpr int kHeight = 160;

// If the profile cannot be opened, the expectation fails with the text colord-data, and whatever
// readAll gives is returned.
QByteArray adobeRgb() {
    QFile file(QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "colord-data";
    return file.readAll();
}

// The largest difference of any band at the centres of the four quarters.
double quarterDifference(const VImage& a, const VImage& b) {
    // One pixel is sampled per quarter centre, scaled to each image's own size. Only the first
    // three bands are compared.
    double worst = 0;
    for (const double fx : {0.25, 0.75}) {
        for (const double fy : {0.25, 0.75}) {
            const std::vector<double> pa =
                a.getpoint(static_cast<int>(a.width() * fx), static_cast<int>(a.height() * fy));
            const std::vector<double> pb =
                b.getpoint(static_cast<int>(b.width() * fx), static_cast<int>(b.height() * fy));
            for (size_t i = 0; i < 3; ++i) {
                worst = std::max(worst, std::abs(pa[i] - pb[i]));
            }
        }
    }
    return worst;
}

// copy_memory renders the pixels into a new memory image, so the result does not keep reading
// through jpeg.
VImage decoded(const QByteArray& jpeg) {
    return VImage::new_from_buffer(jpeg.constData(), static_cast<size_t>(jpeg.size()), "")
        .copy_memory();
}

VImage asVips(const images::Picture24& p) {
    // Blue, green, red rows padded to 4 bytes: as red, green, blue.
    QByteArray rgb;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // The stride can exceed width × 3 because of the padding, so each row starts at y ×
            // stride.
            const char* px = p.bytes.constData() + y * p.stride + x * 3;
            rgb.append(px[2]).append(px[1]).append(px[0]);
        }
    }
    // rgb is local, so copy_memory gives the result its own pixels before rgb is freed on return.
    return VImage::new_from_memory(rgb.data(), static_cast<size_t>(rgb.size()), p.width, p.height,
                                   3, VIPS_FORMAT_UCHAR)
        .copy_memory();
}

// One case. Its name picks the twin's profile and transparency in twinOf. kind, width and height
// are what readPictureHeader must report.
struct Kind {
    const char* name;
    // Writes the picture into the folder; the JPEG twin it must look like is written
    // beside it.
    std::function<QString(const QTemporaryDir&)> write;
    images::PictureKind kind;
    int width = kWidth;
    int height = kHeight;
};

// Every call in kinds passes the three flags by position, so their order matters.
PictureOptions opt(bool sixteenBits, bool transparentCorner, bool secondPage,
                   const QByteArray& icc = {}) {
    PictureOptions o;
    o.sixteenBits = sixteenBits;
    o.transparentCorner = transparentCorner;
    o.secondPage = secondPage;
    o.icc = icc;
    return o;
}

// The written format follows the file name, which is why the WebP and TIFF cases also come through
// here.
QString png(const QTemporaryDir& dir, const QString& name, const PictureOptions& options,
            int width = kWidth, int height = kHeight) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(
        testing_support::writePicture(path, testing_support::patchPicture(width, height), options));
    return path;
}

// An intermediate PNG named after the target plus .png carries the profile and is then converted.
// arguments are passed through, as --avif is for the AVIF case.
QString heic(const QTemporaryDir& dir, const QString& name, const QByteArray& icc,
             const QStringList& arguments = {}) {
    const QString from = png(dir, name + ".png", opt(false, false, false, icc));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(testing_support::writeHeic(from, path, arguments));
    return path;
}

// twinOf makes no turned twin, so this case is expected to match the plain patch picture at the
// Kind's size.
QString turnedHeic(const QTemporaryDir& dir, const QString& name, int orientation) {
    const QString from = png(dir, name + ".png", {});
    const QString path = dir.filePath(name);
    EXPECT_TRUE(testing_support::writeTurnedHeic(from, path, orientation));
    return path;
}

std::vector<Kind> kinds() {
    using images::PictureKind;
    // The profile is read once and captured by value in the lambdas that need it.
    const QByteArray adobe = adobeRgb();
    return {
        {"PNG", [](auto& d) { return png(d, "a.png", {}); }, PictureKind::Png},
        {"portrait PNG", [](auto& d) { return png(d, "tall.png", {}, kHeight, kWidth); },
         PictureKind::Png, kHeight, kWidth},
        {"PNG with transparency",
         [](auto& d) { return png(d, "alpha.png", opt(false, true, false)); }, PictureKind::Png},
        {"16-bit PNG", [](auto& d) { return png(d, "deep.png", opt(true, false, false)); },
         PictureKind::Png},
        {"16-bit PNG with transparency",
         [](auto& d) { return png(d, "deepalpha.png", opt(true, true, false)); }, PictureKind::Png},
        {"PNG in Adobe RGB",
         [adobe](auto& d) { return png(d, "adobe.png", opt(false, false, false, adobe)); },
         PictureKind::Png},
        {"animated WebP", [](auto& d) { return png(d, "a.webp", opt(false, false, true)); },
         PictureKind::Webp},
        {"WebP in Adobe RGB",
         [adobe](auto& d) { return png(d, "adobe.webp", opt(false, false, false, adobe)); },
         PictureKind::Webp},
        {"two-page TIFF", [](auto& d) { return png(d, "two.tif", opt(false, false, true)); },
         PictureKind::Tiff},
        {"16-bit TIFF in Adobe RGB",
         [adobe](auto& d) { return png(d, "adobe.tif", opt(true, false, false, adobe)); },
         PictureKind::Tiff},
        {"HEIC", [](auto& d) { return heic(d, "a.heic", {}); }, PictureKind::Heif},
        {"HEIC in Adobe RGB", [adobe](auto& d) { return heic(d, "adobe.heic", adobe); },
         PictureKind::Heif},
        {"HEIC described as Display P3",
         [](auto& d) {
             // twinOf gives this case the Display P3 profile because its name contains P3, so
             // renaming the case changes its twin.
             const QString from = png(d, "p3.png", {});
             const QString path = d.filePath(QStringLiteral("p3.heic"));
             EXPECT_TRUE(testing_support::writeTurnedHeic(from, path, 1, 12));
             return path;
         },
         PictureKind::Heif},
        {"HEIC turned by its own rotation", [](auto& d) { return turnedHeic(d, "t6.heic", 6); },
         PictureKind::Heif},
        {"HEIC mirrored by its own transformation",
         [](auto& d) { return turnedHeic(d, "t2.heic", 2); }, PictureKind::Heif},
        {"AVIF", [](auto& d) { return heic(d, "a.avif", {}, {"--avif"}); }, PictureKind::Heif},
    };
}

// The JPEG that shows what a case's picture shows.
QString twinOf(const QTemporaryDir& dir, const Kind& k) {
    // Options are chosen by substrings of the case name: Adobe or P3 sets a profile, and
    // transparency sets patchPicture's third argument. Nothing else is set, so 16 bits and second
    // pages must leave no visible trace.
    const std::string name = k.name;
    PictureOptions options;
    if (name.find("Adobe") != std::string::npos) {
        options.icc = adobeRgb();
    } else if (name.find("P3") != std::string::npos) {
        options.icc = testing_support::displayP3Profile();
    }
    // Every case writes this same name, which does not collide because each case has its own
    // folder.
    const QString path = dir.filePath(QStringLiteral("twin.jpg"));
    EXPECT_TRUE(testing_support::writePicture(
        path,
        testing_support::patchPicture(k.width, k.height,
                                      name.find("transparency") != std::string::npos),
        options));
    return path;
}

}  // namespace

TEST(OtherPictures, ReadPrintedAndPreviewedAsTheSamePictureAsAJpeg) {
    images::ensureVips();
    const formats::TFormatsRecord format = images::testing::printFormat(600, 400);
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        // A new QTemporaryDir per case keeps each picture apart from the next, and the folder is
        // removed when the iteration ends.
        const QTemporaryDir dir;
        const QString path = k.write(dir);
        const QString twin = twinOf(dir, k);

        const std::optional<images::PictureHeader> header = images::readPictureHeader(path);
        // An ASSERT failure returns from the whole test, so any later kinds go unchecked.
        ASSERT_TRUE(header);
        EXPECT_EQ(header->kind, k.kind);
        EXPECT_EQ(header->width, k.width);
        EXPECT_EQ(header->height, k.height);

        for (const QString& how : {QStringLiteral("С полями"), QStringLiteral("Без полей")}) {
            const VImage print = decoded(images::preparePrint(path, format, how));
            const VImage expected = decoded(images::preparePrint(twin, format, how));
            ASSERT_EQ(print.width(), expected.width());
            ASSERT_EQ(print.height(), expected.height());
            // The bound of 8 allows for the JPEG coding of both the print and its twin.
            EXPECT_LE(quarterDifference(print, expected), 8) << how.toStdString();
        }

        const images::PreviewCache cache = images::openPreviewCache(path);
        const images::PreviewCache twinCache = images::openPreviewCache(twin);
        // Both pictures have the same pixel size, so the cache must pick the same proportion for
        // each.
        EXPECT_FLOAT_EQ(cache.proportion, twinCache.proportion);
        EXPECT_LE(quarterDifference(asVips(cache.picture), asVips(twinCache.picture)), 8);

        const images::Picture24 small = images::thumbnailOf(path, 60);
        // The longer side must be 60, including for the portrait case.
        EXPECT_EQ(std::max(small.width, small.height), 60);
        const images::Picture24 twinSmall = images::thumbnailOf(twin, 60);
        EXPECT_LE(quarterDifference(asVips(small), asVips(twinSmall)), 12);
    }
}

namespace {

// Appends one PNG chunk: the big-endian length of data, then the type and data, then the CRC-32 of
// the type and data.
void chunk(QByteArray& png, const char* type, const QByteArray& data) {
    const auto be = [&](quint32 v) {
        png.append(static_cast<char>(v >> 24)).append(static_cast<char>(v >> 16));
        png.append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
    };
    be(static_cast<quint32>(data.size()));
    const QByteArray body = QByteArray(type) + data;
    png += body;
    be(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                  static_cast<uInt>(body.size()))));
}

// A PNG whose header says 30 000 × 30 000 pixels over a few bytes of data.
QByteArray bombPng() {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The explicit length keeps the zero bytes that this 13-byte header body contains.
    const QByteArray header("\x00\x00\x75\x30\x00\x00\x75\x30\x08\x02\x00\x00\x00", 13);
    chunk(png, "IHDR", header);
    // A single zero row holds one filter byte and then three bytes per pixel. The file is
    // therefore far shorter than its header claims, and only the header can cause a refusal.
    QByteArray row(1 + 30000 * 3, '\0');
    // compressBound gives the worst-case size. compress lowers size to the bytes it actually
    // wrote, and first trims packed to that count.
    uLongf size = compressBound(static_cast<uLong>(row.size()));
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(row.constData()), static_cast<uLong>(row.size()));
    chunk(png, "IDAT", packed.first(static_cast<qsizetype>(size)));
    chunk(png, "IEND", {});
    return png;
}

}  // namespace

// A decompression bomb is refused by its header with the print's message, before
// anything is decoded; a picture cut short says it is damaged.
TEST(OtherPictures, BombsAndDamagedPicturesAreRefusedWithTheirMessages) {
    const QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.png"));
    QFile file(bomb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bombPng());
    file.close();
    const formats::TFormatsRecord format = images::testing::printFormat(600, 400);
    // The size in the message is the one the header claims.
    const QString tooLarge = QStringLiteral("снимок слишком велик (30000 × 30000 точек)");
    // Each entry point must throw PrepareError with this text. A normal return is reported as a
    // failure, and any other exception escapes and fails the test.
    for (const auto& make : std::vector<std::function<void()>>{
             [&] { images::preparePrint(bomb, format, QStringLiteral("С полями")); },
             [&] { images::openPreviewCache(bomb); }, [&] { images::thumbnailOf(bomb, 60); }}) {
        try {
            make();
            ADD_FAILURE() << "the bomb was decoded";
        } catch (const images::PrepareError& e) {
            EXPECT_EQ(e.text(), tooLarge);
        }
    }

    const QString whole = png(dir, "whole.png", {});
    QFile cut(whole);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // Halving the file leaves the start of the PNG readable but cuts off part of its pixel data.
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    cut.close();
    try {
        images::preparePrint(whole, format, QStringLiteral("С полями"));
        ADD_FAILURE() << "a picture cut short was printed";
    } catch (const images::PrepareError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("файл повреждён или это не фотография"));
    }
}

// The kind is told by the first bytes alone, never by the name: a JPEG is none of them.
TEST(OtherPictures, KindsAreToldByTheirFirstBytes) {
    using images::PictureKind;
    // Each pair is a file's first bytes and the kind expected. Other brands in the same box, a
    // non-WebP RIFF, a JPEG and a three-byte prefix must all give nullopt.
    const std::vector<std::pair<QByteArray, std::optional<PictureKind>>> cases = {
        {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), PictureKind::Png},
        {QByteArray("RIFF\x10\0\0\0WEBPVP8L", 16), PictureKind::Webp},
        {QByteArray("RIFF\x10\0\0\0AVI LIST", 16), std::nullopt},
        {QByteArray("II*\0\x08\0\0\0", 8), PictureKind::Tiff},
        {QByteArray("MM\0*\0\0\0\x08", 8), PictureKind::Tiff},
        {QByteArray("\0\0\0\x18"
                    "ftypheic\0\0\0\0mif1heic",
                    24),
         PictureKind::Heif},
        {QByteArray("\0\0\0\x1c"
                    "ftypavif\0\0\0\0avifmif1miaf",
                    28),
         PictureKind::Heif},
        // A phone's film: the same box, other brands.
        {QByteArray("\0\0\0\x14"
                    "ftypqt  \0\0\0\0qt  ",
                    20),
         std::nullopt},
        {QByteArray("\0\0\0\x18"
                    "ftypmp42\0\0\0\0isommp42",
                    24),
         std::nullopt},
        {QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10), std::nullopt},
        {QByteArray("\x89PN", 3), std::nullopt},
    };
    for (const auto& [head, kind] : cases) {
        // The bytes are printed as hex on failure, since many are not printable.
        EXPECT_EQ(images::pictureKindOf(QByteArrayView(head)), kind) << head.toHex().toStdString();
    }
}
