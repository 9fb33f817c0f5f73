/*
 * Tests photo preparation for print and view: the DCT and libvips decode scales, the quick layout
 * against a full decode, refusals of damaged, unsupported or oversized photos with their exact
 * messages, the JPEG encoder's header, streaming of large photos, and the borderless crop. Photos
 * come from the test data, from a larger corpus when present, or are written to a temporary
 * folder. A print is checked by decoding its JPEG back with QImage and comparing its size or
 * pixels. Comparisons with a reference image use the mean absolute difference per sample, so small
 * resampling differences pass.
 */
#include <gtest/gtest.h>
#include <vips/vips8>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "images/bordersize.h"
#include "images/jpegcodec.h"
#include "images/layout.h"
#include "images/prepare.h"
#include "images/preview.h"
#include "images/printcanvas.h"
#include "images/tests/printformat.h"
#include "images/vipsinit.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/testfiles.h"
#include "platform/testing/userfolders.h"

using testing_support::corpusFile;
using testing_support::corpusPresent;
using testing_support::inCi;
using testing_support::testData;
using vips::VImage;

namespace {

// A print format of the given pixel size, the target of every layout and print below.
formats::TFormatsRecord format(int widthPx, int heightPx) {
    return images::testing::printFormat(widthPx, heightPx);
}

}  // namespace

// decodeScale picks the smallest n of n/8 whose decoded size, rounded up, covers both needed
// sides, and stays at 8 when even that falls short. For example, 6028 x 3391 at 3/8 is 2260.5 ->
// 2261 by 1271.6 -> 1272, which is enough for 1800 x 1200, while 2/8 gives only 1507 columns.
TEST(DecodeScale, TheSmallestEighthThatLeavesTheDrawnSize) {
    struct Case {
        int width, height, neededWidth, neededHeight, scale;
    };
    for (const Case& c : std::vector<Case>{
             {6028, 3391, 1800, 1200, 3},  // 2261 x 1272
             {6000, 4000, 1800, 1200, 3},
             {6000, 4000, 1501, 1000, 3},
             {6000, 4000, 1500, 1000, 2},
             {6000, 4000, 750, 500, 1},
             {6000, 4000, 751, 500, 2},
             {5640, 3172, 1800, 1200, 4},  // 3/8 would leave 1190 rows
             {6028, 3391, 5400, 3038, 8},  // 7/8 would leave 5275 columns
             {100, 100, 200, 200, 8},      // never enlarged by the decoder
             {9, 9, 3, 3, 2},              // scaled sizes are rounded up: 9 * 2 / 8 -> 3
         }) {
        EXPECT_EQ(images::decodeScale(c.width, c.height, c.neededWidth, c.neededHeight), c.scale)
            << c.width << "x" << c.height << " for " << c.neededWidth << "x" << c.neededHeight;
    }
    // libvips's loader, used for CMYK photos, shrinks by powers of two only.
    EXPECT_EQ(images::decodeShrink(6000, 4000, 1800, 1200), 2);
    // 6000 x 4000 shrunk by 8 is exactly 750 x 500, which is enough; one more needed column drops
    // the shrink to 4 (1500 x 1000).
    EXPECT_EQ(images::decodeShrink(6000, 4000, 750, 500), 8);
    EXPECT_EQ(images::decodeShrink(6000, 4000, 751, 500), 4);
    EXPECT_EQ(images::decodeShrink(100, 100, 200, 200), 1);
}

TEST(QuickLayout, GivesTheSameCanvasAsTheStraightforwardOrderOfSteps) {
    // The quick way decodes at a reduced DCT scale and turns after scaling; the
    // reference decodes everything, turns first, then lays out.
    struct Case {
        QString photo;
        const char* how;
    };
    const QString landscape = testData("images", "landscape.jpg");
    std::vector<Case> cases = {{landscape, "С полями"}, {landscape, "Без полей"}};
    if (corpusPresent() || inCi()) {
        // A large photo (6 MP), turned by its orientation tag only, which is ignored.
        cases.push_back({corpusFile("rec-Landscape_6.jpg"), "С полями"});
        cases.push_back({corpusFile("rec-Landscape_6.jpg"), "Без полей"});
    }
    for (const Case& c : cases) {
        const QString& path = c.photo;
        images::ensureVips();
        const VImage full = VImage::new_from_file(QFile::encodeName(path).constData());
        // The reference turns a portrait photo a quarter turn before laying it out, which the
        // quick path must match by turning after scaling.
        const bool portrait = full.height() > full.width();
        const QString how = QString::fromUtf8(c.how);
        const VImage reference = images::layoutCanvas(portrait ? full.rot(VIPS_ANGLE_D90) : full,
                                                      format(300, 200), how, 1.0f);
        const images::PrintCanvas quick = images::layOutPrint(path, format(300, 200), how);
        ASSERT_EQ(quick.image.width(), reference.width());
        ASSERT_EQ(quick.image.height(), reference.height());
        ASSERT_NE(quick.decoded, nullptr) << "decoded at a reduced scale by libjpeg-turbo";
        // Both canvases are cast to float so that the difference can go negative before abs(). The
        // mean over all pixels and bands must stay under 1.5 levels out of 255.
        const double mean =
            (quick.image.cast(VIPS_FORMAT_FLOAT) - reference.cast(VIPS_FORMAT_FLOAT)).abs().avg();
        EXPECT_LT(mean, 1.5) << path.toStdString() << " " << c.how;
    }
}

struct PhotoCase {
    QString photo;
    bool prints;
};

// Each photo either prints to a JPEG that decodes back to exactly 240 x 160, or throws
// PrepareError. Any other exception type fails the expectation instead of counting as a refusal.
void expectPrintedOrRefused(const std::vector<PhotoCase>& cases) {
    for (const PhotoCase& c : cases) {
        if (c.prints) {
            const QImage print = QImage::fromData(
                images::preparePrint(c.photo, format(240, 160), QStringLiteral("С полями")), "JPG");
            EXPECT_EQ(print.size(), QSize(240, 160)) << c.photo.toStdString();
        } else {
            EXPECT_THROW(
                images::preparePrint(c.photo, format(240, 160), QStringLiteral("С полями")),
                images::PrepareError)
                << c.photo.toStdString();
        }
    }
}

TEST(RealPhotos, PrintOrRaiseAClearError) {
    expectPrintedOrRefused({
        {testData("images", "progressive.jpg"), true},
        {testData("images", "arithmetic.jpg"), true},
        {testData("images", "samples-12bit.jpg"), false},
        {testData("images", "missing-sos.jpg"), false},
        {testData("images", "cut-before-frame.jpg"), false},
    });
}

TEST(CorpusPhotos, PrintOrRaiseAClearError) {
    KORVELLA_NEED_CORPUS();
    expectPrintedOrRefused({
        {corpusFile("gen-testorig-arith-progressive.jpg"), true},
        {corpusFile("pil-hopper_orientation_6.jpg"), true},  // the tag is not applied
        {corpusFile("pil-icc_profile_big.jpg"), true},
        {corpusFile("jd-jpeg_lossless_sel1.jpg"), false},  // lossless
    });
}

TEST(RealPhotos, ATruncatedPhotoSaysItIsCutShort) {
    const QString path = testData("images", "truncated.jpg");
    // FAIL() returns from the test at once. The exact text tells a truncated file apart from one
    // that is otherwise damaged (compare the streaming case further down).
    try {
        images::preparePrint(path, format(240, 160), QStringLiteral("С полями"));
        FAIL() << "a truncated photo was printed";
    } catch (const images::PrepareError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("файл снимка обрезан: в нём нет конца изображения"));
    }
}

// Small files that would make decoding hold gigabytes or take minutes are refused
// with a message naming the photo, before the work, for the print and the viewer alike;
// the same kinds of photo within the limits print.
TEST(HostilePhotos, AreRefusedBeforeTheWork) {
    using testing_support::JpegMaking;
    // A progressive photo whose frame claims 15811 x 15811 pixels: 1.5 GB of
    // coefficients for 2 KB of file.
    QByteArray claimsHuge = testing_support::encodedJpeg(64, 64, JpegMaking{false, true, 0});
    // 0xFF 0xC2 is the progressive frame marker. After it come two bytes of length and one of
    // precision, so the height sits at offsets 5-6 and the width at 7-8, big-endian.
    const qsizetype frame = claimsHuge.indexOf("\xFF\xC2");
    ASSERT_GT(frame, 0);
    for (const int at : {5, 7}) {  // height, then width, after length and precision
        // 15811 is written as high byte 61 and low byte 195.
        claimsHuge[frame + at] = static_cast<char>(15811 >> 8);
        claimsHuge[frame + at + 1] = static_cast<char>(15811 & 0xFF);
    }
    // A baseline photo whose frame claims 65500 x 65500 pixels in 2 KB of file.
    QByteArray bomb = testing_support::encodedJpeg(64, 64);
    const qsizetype sof = bomb.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    for (const int at : {5, 7}) {
        // 65500 becomes bytes 255 and 220 on each side, about 4.3 billion pixels in all.
        bomb[sof + at] = static_cast<char>(65500 >> 8);
        bomb[sof + at + 1] = static_cast<char>(65500 & 0xFF);
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        QString refusal;  // empty: printed
    };
    // 1001 against 1000 comments brackets the comment limit; the CMYK and 1000-comment photos must
    // be taken by both paths.
    const std::vector<Case> cases = {
        {"baseline claims 4.3 gigapixels", bomb,
         QStringLiteral("снимок слишком велик (65500 × 65500 точек)")},
        {"claims 250 megapixels", claimsHuge,
         QStringLiteral("для разбора снимка нужно больше 512 МБ памяти")},
        {"190 scans", testing_support::encodedJpeg(64, 48, JpegMaking{false, true, 0}),
         QStringLiteral("в снимке слишком много проходов (сканов)")},
        {"253 scans, CMYK (libvips decodes it)",
         testing_support::encodedJpeg(64, 48, JpegMaking{true, true, 0}),
         QStringLiteral("в снимке слишком много проходов (сканов)")},
        {"1001 comments", testing_support::encodedJpeg(64, 48, JpegMaking{false, false, 1001}),
         QStringLiteral("в снимке слишком много служебных меток")},
        {"CMYK", testing_support::encodedJpeg(64, 48, JpegMaking{true, false, 0}), {}},
        {"1000 comments", testing_support::encodedJpeg(64, 48, JpegMaking{false, false, 1000}), {}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, removed with the temporary folder when the test ends.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".jpg");
        testing_support::writeFile(path, c.bytes);
        // The same file goes to the print and to the viewer's preview cache, and both must give
        // the same outcome.
        for (const bool viewer : {false, true}) {
            try {
                if (viewer) {
                    images::openPreviewCache(path);
                } else {
                    images::preparePrint(path, format(240, 160), QStringLiteral("С полями"));
                }
                EXPECT_TRUE(c.refusal.isEmpty()) << "taken, viewer " << viewer;
            } catch (const images::PrepareError& e) {
                EXPECT_EQ(e.text().toStdString(), c.refusal.toStdString()) << "viewer " << viewer;
                // Catches a PrepareError with empty text on a case meant to print, which the
                // comparison above would let pass.
                EXPECT_FALSE(c.refusal.isEmpty());
            }
        }
    }
}

TEST(JpegEncoding, WritesJfifAndNothingElseOfThePhoto) {
    images::ensureVips();
    // VImage::black is 8-bit, but the sum with 128 is not, which the last check relies on. Three
    // bands make a grey RGB picture.
    const VImage grey = VImage::black(64, 48, VImage::option()->set("bands", 3)) + 128;
    const QByteArray jpeg = images::encodeJpeg(grey.cast(VIPS_FORMAT_UCHAR), 80);
    // The first 11 bytes must be the start-of-image marker followed at once by a 16-byte JFIF APP0
    // segment.
    EXPECT_TRUE(jpeg.startsWith(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)));
    EXPECT_EQ(QImage::fromData(jpeg, "JPG").size(), QSize(64, 48));
    EXPECT_THROW(images::encodeJpeg(grey, 80), images::PrepareError);  // not 8-bit
}

TEST(QuickLayout, LargePhotosStreamFromTheLoaderAndGiveTheSamePrint) {
    // Over 64 MB decoded, a photo is not decoded whole: a landscape one streams into
    // the print, a portrait one is held only once scaled.
    images::ensureVips();
    QTemporaryDir dir;
    // 6200 x 3800 with 3 bands is 70,680,000 bytes decoded, above the 64 MB past which a photo is
    // not decoded whole.
    const VImage xy = VImage::xyz(6200, 3800);
    // Bands built from the x and y coordinates make a picture that changes everywhere, so a
    // shifted or wrongly turned print would raise the mean difference.
    const VImage picture =
        (xy.extract_band(0) / 17)
            .bandjoin({xy.extract_band(1) / 10, (xy.extract_band(0) + xy.extract_band(1)) / 26})
            .cast(VIPS_FORMAT_UCHAR);
    for (const bool portrait : {false, true}) {
        const QString path = dir.filePath(portrait ? "portrait.jpg" : "landscape.jpg");
        // The portrait photo is the picture turned 270 degrees, 3800 x 6200, and the reference
        // turns it 90 degrees back.
        const VImage photo = portrait ? picture.rot(VIPS_ANGLE_D270) : picture;
        photo.jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 95));
        const VImage full = VImage::new_from_file(QFile::encodeName(path).constData());
        const VImage reference =
            images::layoutCanvas(portrait ? full.rot(VIPS_ANGLE_D90) : full, format(6000, 4000),
                                 QStringLiteral("С полями"), 1.0f);
        const images::PrintCanvas quick =
            images::layOutPrint(path, format(6000, 4000), QStringLiteral("С полями"));
        EXPECT_EQ(quick.decoded != nullptr, portrait);
        ASSERT_EQ(quick.image.width(), 6000);
        ASSERT_EQ(quick.image.height(), 4000);
        const double mean =
            (quick.image.cast(VIPS_FORMAT_FLOAT) - reference.cast(VIPS_FORMAT_FLOAT)).abs().avg();
        EXPECT_LT(mean, 1.0) << (portrait ? "portrait" : "landscape");

        // Cut short, it is refused as it streams.
        QFile whole(path);
        ASSERT_TRUE(whole.open(QIODevice::ReadWrite));
        ASSERT_TRUE(whole.resize(whole.size() / 2));
        whole.close();
        try {
            images::preparePrint(path, format(6000, 4000), QStringLiteral("С полями"));
            // ADD_FAILURE rather than FAIL, so that the loop still goes on to the portrait photo.
            ADD_FAILURE() << "a truncated photo was printed";
        } catch (const images::PrepareError& e) {
            EXPECT_EQ(e.text(),
                      QStringLiteral("файл повреждён или это не фотография в формате JPEG"));
        }
    }
}

// The crop of a borderless print: a photo red on its left half and blue on its right
// (and the same turned, for a portrait photo, which is printed turned): kept at 0 the
// print shows only the left half, at 1 only the right, at 0.5 both, byte for byte the
// print without a crop; the preview keeps the same part.
TEST(BorderlessCrop, KeepsThePartTheCropSaysInThePrintAndThePreview) {
    testing_support::UserFolders folders;
    // Writes a JPEG at quality 95, 3000 x 1000 or 1000 x 3000, red on one half and blue on the
    // other, into the user folder root and returns its path.
    const auto halves = [&](const char* name, bool portrait) {
        QImage picture(portrait ? 1000 : 3000, portrait ? 3000 : 1000, QImage::Format_RGB888);
        picture.fill(Qt::red);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Portrait: blue at the top, which the turn (clockwise) puts on the right.
                if (portrait ? y < picture.height() / 2 : x >= picture.width() / 2) {
                    picture.setPixelColor(x, y, Qt::blue);
                }
            }
        }
        const QString path = folders.root() + u'/' + QString::fromLatin1(name);
        EXPECT_TRUE(picture.save(path, "JPG", 95));
        return path;
    };
    // Loose thresholds, because JPEG compression shifts the pure colours.
    const auto blueish = [](QColor c) { return c.blue() > 150 && c.red() < 100; };
    const auto reddish = [](QColor c) { return c.red() > 150 && c.blue() < 100; };
    // 1795 x 1205 is about 1.49:1, so a 3:1 photo is scaled to 1205 rows (3615 columns) and 1795
    // columns are kept. At crop 0 these are the first 1490 source columns, all red; at 1 the last
    // 1490, all blue; at 0.5 the middle, red then blue.
    const formats::TFormatsRecord tenByFifteen = format(1795, 1205);
    const QString borderless = QStringLiteral("Без полей");
    for (const bool portrait : {false, true}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        const QString path = halves(portrait ? "tall.jpg" : "wide.jpg", portrait);
        const images::PreviewCache cache = images::openPreviewCache(path);
        for (const double crop : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(crop);
            const QImage print =
                QImage::fromData(images::preparePrint(path, tenByFifteen, borderless, crop), "JPG");
            ASSERT_EQ(print.size(), QSize(1795, 1205));
            const images::Picture24 preview =
                images::previewOf(cache, tenByFifteen, borderless, false, crop);
            // The QImage wraps preview.bytes without copying, using its stride and blue-green-red
            // order, so preview must outlive shown, as it does within this loop body.
            const QImage shown(reinterpret_cast<const uchar*>(preview.bytes.constData()),
                               preview.width, preview.height, preview.stride,
                               QImage::Format_BGR888);
            for (const auto& [image, what] :
                 {std::pair{print, "print"}, std::pair{shown, "preview"}}) {
                SCOPED_TRACE(what);
                const QColor left = image.pixelColor(4, image.height() / 2);
                const QColor right = image.pixelColor(image.width() - 5, image.height() / 2);
                EXPECT_TRUE(crop == 1.0 ? blueish(left) : reddish(left))
                    << left.name().toStdString();
                EXPECT_TRUE(crop == 0.0 ? reddish(right) : blueish(right))
                    << right.name().toStdString();
            }
        }
        // The centred crop must give byte for byte the print made with no crop given.
        EXPECT_EQ(images::preparePrint(path, tenByFifteen, borderless, 0.5),
                  images::preparePrint(path, tenByFifteen, borderless));
    }
}
