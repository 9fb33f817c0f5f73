#include <gtest/gtest.h>
#include <lcms2.h>
#include <vips/vips8>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "images/colour.h"
#include "images/layout.h"
#include "images/prepare.h"
#include "images/preview.h"
#include "images/testing/picturefiles.h"
#include "images/tests/printformat.h"
#include "images/thumbnail.h"
#include "images/vipsinit.h"

// Photos in wide-gamut spaces, their profiles embedded, made here: their prints and
// previews must show the colours the photo holds, which LittleCMS's own conversion to
// sRGB gives, within a JPEG's error; untagged and sRGB photos are printed as before.

using vips::VImage;

namespace {

// The patches, as numbers in the photo's own space: saturated primaries and
// secondaries, skin, sky, foliage, oranges and greys.
const std::vector<std::array<unsigned char, 3>> kPatches = {
    {230, 25, 25},   {25, 200, 40},   {30, 40, 220},   {230, 220, 30},  {210, 40, 200},
    {40, 200, 210},  {224, 172, 150}, {190, 130, 100}, {120, 160, 210}, {80, 130, 200},
    {70, 120, 50},   {110, 150, 60},  {230, 120, 40},  {200, 80, 30},   {30, 30, 30},
    {128, 128, 128}, {200, 200, 200}, {245, 245, 245}, {150, 60, 60},   {60, 60, 150},
    {90, 160, 140},  {170, 170, 90},  {240, 200, 160}, {100, 80, 60}};
constexpr int kColumns = 6;
constexpr int kRows = 4;
constexpr int kSide = 300;  // a patch's side in the photo

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

Profile openProfile(const QByteArray& icc) {
    return {cmsOpenProfileFromMem(icc.constData(), static_cast<cmsUInt32Number>(icc.size())),
            cmsCloseProfile};
}

QByteArray readProfile(const char* path) {
    QFile file(QString::fromLatin1(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path << " (colord-data)";
    return file.readAll();
}

QByteArray saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

QByteArray displayP3() {
    return testing_support::displayP3Profile();
}

QByteArray srgbProfile() {
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    return saved(srgb.get());
}

// The patch photo as a JPEG of quality 95 without chroma subsampling, with the profile
// embedded (none: untagged).
QString patchPhoto(const QTemporaryDir& dir, const QString& name, const QByteArray& icc,
                   int side = kSide, bool grey = false) {
    std::vector<unsigned char> pixels(static_cast<size_t>(kColumns * side) * kRows * side * 3);
    for (int y = 0; y < kRows * side; ++y) {
        for (int x = 0; x < kColumns * side; ++x) {
            const auto& c = kPatches[static_cast<size_t>((y / side) * kColumns + x / side)];
            std::copy(c.begin(), c.end(),
                      pixels.begin() + (static_cast<size_t>(y) * kColumns * side + x) * 3);
        }
    }
    VImage picture = VImage::new_from_memory(pixels.data(), pixels.size(), kColumns * side,
                                             kRows * side, 3, VIPS_FORMAT_UCHAR)
                         .copy();
    if (grey) {
        // Each patch's red as its grey.
        picture = picture.extract_band(0).copy(
            VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    }
    if (!icc.isEmpty()) {
        picture.set("icc-profile-data", reinterpret_cast<VipsCallbackFn>(vips_area_free_cb),
                    g_memdup2(icc.constData(), static_cast<gsize>(icc.size())),
                    static_cast<size_t>(icc.size()));
    }
    const QString path = dir.filePath(name);
    picture.jpegsave(
        QFile::encodeName(path).constData(),
        VImage::option()->set("Q", 95)->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF));
    return path;
}

// CIE Lab of 8-bit colours in a profile's space.
std::vector<cmsCIELab> labOf(const QByteArray& icc, const std::vector<std::array<double, 3>>& rgb) {
    const Profile from = openProfile(icc);
    const Profile lab(cmsCreateLab4Profile(nullptr), cmsCloseProfile);
    cmsHTRANSFORM t = cmsCreateTransform(from.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<cmsCIELab> out(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i) {
        const double in[3] = {rgb[i][0] / 255, rgb[i][1] / 255, rgb[i][2] / 255};
        cmsDoTransform(t, in, &out[i], 1);
    }
    cmsDeleteTransform(t);
    return out;
}

// What colours (8-bit numbers in the profile's space, of as many channels as its
// 16-bit format has) should look like in sRGB: LittleCMS's conversion, relative
// colorimetric with black point compensation, into sRGB's gamut as an 8-bit print holds
// it (16 bits here, for the reference); in Lab.
std::vector<cmsCIELab> expectedLab(const QByteArray& icc, cmsUInt32Number format16,
                                   const std::vector<std::vector<double>>& colours) {
    const Profile from = openProfile(icc);
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    cmsHTRANSFORM t =
        cmsCreateTransform(from.get(), format16, srgb.get(), TYPE_RGB_16,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::vector<std::array<double, 3>> converted;
    for (const std::vector<double>& colour : colours) {
        std::vector<cmsUInt16Number> in;
        for (const double channel : colour) {
            in.push_back(static_cast<cmsUInt16Number>(std::lround(channel * 257)));
        }
        cmsUInt16Number out[3];
        cmsDoTransform(t, in.data(), out, 1);
        converted.push_back({out[0] / 257.0, out[1] / 257.0, out[2] / 257.0});
    }
    cmsDeleteTransform(t);
    return labOf(srgbProfile(), converted);
}

// The patches' own numbers, in RGB or (each patch's red) in grey.
std::vector<std::vector<double>> patchNumbers(bool grey = false) {
    std::vector<std::vector<double>> numbers;
    for (const auto& patch : kPatches) {
        numbers.push_back(
            grey ? std::vector<double>{double(patch[0])}
                 : std::vector<double>{double(patch[0]), double(patch[1]), double(patch[2])});
    }
    return numbers;
}

// Each patch's mean colour in an 8-bit RGB picture where the photo lies at (x, y)
// scaled to w x h, taken from the middle of the patch.
std::vector<std::vector<double>> patchMeans(const VImage& picture, double x, double y, double w,
                                            double h) {
    std::vector<std::vector<double>> colours;
    const double sx = w / (kColumns * kSide);
    const double sy = h / (kRows * kSide);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int cx = static_cast<int>(x + (column + 0.5) * kSide * sx);
            const int cy = static_cast<int>(y + (row + 0.5) * kSide * sy);
            const int half = std::max(2, static_cast<int>(kSide * sx / 6));
            const VImage area = picture.extract_area(cx - half, cy - half, 2 * half, 2 * half);
            std::vector<double> mean;
            for (int band = 0; band < picture.bands(); ++band) {
                mean.push_back(area.extract_band(band).avg());
            }
            colours.push_back(mean);
        }
    }
    return colours;
}

std::vector<std::array<double, 3>> patchColours(const VImage& picture, double x, double y, double w,
                                                double h) {
    std::vector<std::array<double, 3>> colours;
    for (const std::vector<double>& m : patchMeans(picture, x, y, w, h)) {
        colours.push_back({m[0], m[1], m[2]});
    }
    return colours;
}

struct Difference {
    double mean = 0;
    double worst = 0;
};

Difference deltaE(const std::vector<cmsCIELab>& got, const std::vector<cmsCIELab>& expected) {
    Difference d;
    for (size_t i = 0; i < got.size(); ++i) {
        const double e = cmsDeltaE(&got[i], &expected[i]);
        d.mean += e / static_cast<double>(got.size());
        d.worst = std::max(d.worst, e);
    }
    return d;
}

const formats::TFormatsRecord kFormat = images::testing::printFormat(1795, 1205);

// The print's patches in Lab, as the print (sRGB, no profile) shows them.
std::vector<cmsCIELab> printedLab(const QString& photo,
                                  const formats::TFormatsRecord& format = kFormat) {
    const QByteArray jpeg = images::preparePrint(photo, format, QStringLiteral("С полями"));
    const VImage print = VImage::new_from_buffer(jpeg.constData(), jpeg.size(), "");
    EXPECT_EQ(print.get_typeof(VIPS_META_ICC_NAME), 0u) << "the print carries a profile";
    const images::Placement place =
        images::placePicture({format.Width_px, format.Height_px}, kColumns * kSide, kRows * kSide,
                             QStringLiteral("С полями"));
    return labOf(srgbProfile(), patchColours(print, place.x, place.y, place.w, place.h));
}

// The viewer's cache of the photo in Lab.
std::vector<cmsCIELab> previewLab(const QString& photo) {
    const images::PreviewCache cache = images::openPreviewCache(photo);
    const images::Picture24& p = cache.picture;
    // Picture24 holds blue, green, red rows.
    const VImage bgr = VImage::new_from_memory(const_cast<char*>(p.bytes.constData()),
                                               static_cast<size_t>(p.bytes.size()), p.width,
                                               p.height, 3, VIPS_FORMAT_UCHAR);
    const VImage rgb =
        VImage::bandjoin({bgr.extract_band(2), bgr.extract_band(1), bgr.extract_band(0)});
    return labOf(srgbProfile(), patchColours(rgb, 0, 0, p.width, p.height));
}

// The order list's thumbnail of the photo in Lab.
std::vector<cmsCIELab> thumbnailLab(const QString& photo) {
    const images::Picture24 p = images::thumbnailOf(photo, 300);
    // Its rows are padded: packed here, blue, green, red.
    std::vector<unsigned char> packed;
    for (int y = 0; y < p.height; ++y) {
        const char* row = p.bytes.constData() + y * p.stride;
        packed.insert(packed.end(), row, row + static_cast<size_t>(p.width) * 3);
    }
    const VImage bgr = VImage::new_from_memory(packed.data(), packed.size(), p.width, p.height, 3,
                                               VIPS_FORMAT_UCHAR);
    const VImage rgb =
        VImage::bandjoin({bgr.extract_band(2), bgr.extract_band(1), bgr.extract_band(0)});
    return labOf(srgbProfile(), patchColours(rgb, 0, 0, p.width, p.height));
}

std::string md5(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

}  // namespace

// The untagged patch photo's print, byte for byte as it was before photos' profiles
// were applied (taken from the program of 2026-12-12).
TEST(Colour, AnUntaggedPhotoIsPrintedAsBefore) {
    images::ensureVips();
    QTemporaryDir dir;
    const QString untagged = patchPhoto(dir, QStringLiteral("untagged.jpg"), {});
    const QByteArray print = images::preparePrint(untagged, kFormat, QStringLiteral("С полями"));
    EXPECT_EQ(md5(print), "224cebfeb56926d461ef29064731134c") << "the untagged print changed";
}

// Patches in Display P3 (a profile made here from its primaries), Adobe RGB (1998) and
// ProPhoto RGB (colord's profiles): the patches of the print, the viewer and the list's
// thumbnail are within a JPEG's error of LittleCMS's conversion of the same numbers to
// sRGB; taken as sRGB, as before, they were visibly off. A photo tagged sRGB, or with a profile
// that is damaged, too large or of another kind, is printed exactly as the untagged one.
TEST(Colour, TaggedPhotosArePrintedAndPreviewedInTheirOwnColours) {
    images::ensureVips();
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray icc;
    };
    const std::vector<Case> cases = {
        {"Display P3", displayP3()},
        {"Adobe RGB", readProfile("/usr/share/color/icc/colord/AdobeRGB1998.icc")},
        {"ProPhoto RGB", readProfile("/usr/share/color/icc/colord/ProPhotoRGB.icc")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.icc.isEmpty());
        const QString photo = patchPhoto(dir, QString::fromLatin1(c.name) + ".jpg", c.icc);
        const std::vector<cmsCIELab> expected = expectedLab(c.icc, TYPE_RGB_16, patchNumbers());
        const Difference printed = deltaE(printedLab(photo), expected);
        EXPECT_LT(printed.mean, 3.0);
        EXPECT_LT(printed.worst, 8.0);
        const Difference previewed = deltaE(previewLab(photo), expected);
        EXPECT_LT(previewed.mean, 3.0);
        EXPECT_LT(previewed.worst, 8.0);
        const Difference hinted = deltaE(thumbnailLab(photo), expected);
        EXPECT_LT(hinted.mean, 3.0);
        EXPECT_LT(hinted.worst, 8.0);
        // The numbers taken as sRGB, as an untagged photo's: what the fault looked like.
        const QString untagged = patchPhoto(dir, QString::fromLatin1(c.name) + "-as-is.jpg", {});
        EXPECT_GT(deltaE(printedLab(untagged), expected).mean, 3.0);
    }

    const QString untagged = patchPhoto(dir, QStringLiteral("untagged.jpg"), {});
    const QByteArray asBefore = images::preparePrint(untagged, kFormat, QStringLiteral("С полями"));
    QByteArray damaged = displayP3();
    damaged.truncate(damaged.size() / 2);
    // A Display P3 profile that would convert, but past the 4 MB taken.
    QByteArray huge = displayP3();
    huge.append(QByteArray(5 * 1024 * 1024, '\0'));
    QByteArray notAnRgbProfile;
    {
        const Profile lab(cmsCreateLab4Profile(nullptr), cmsCloseProfile);
        notAnRgbProfile = saved(lab.get());
    }
    for (const auto& [name, icc] : std::vector<std::pair<QString, QByteArray>>{
             {QStringLiteral("srgb.jpg"), srgbProfile()},
             {QStringLiteral("colord-srgb.jpg"),
              readProfile("/usr/share/color/icc/colord/sRGB.icc")},
             {QStringLiteral("damaged.jpg"), damaged},
             {QStringLiteral("huge.jpg"), huge},
             {QStringLiteral("lab.jpg"), notAnRgbProfile},
             {QStringLiteral("garbage.jpg"), QByteArray(3000, 'x')}}) {
        const QString photo = patchPhoto(dir, name, icc);
        EXPECT_TRUE(images::preparePrint(photo, kFormat, QStringLiteral("С полями")) == asBefore)
            << name.toStdString();
    }
}

// A photo too large to decode whole for a 30x45 print streams from libvips's loader into
// the print; its colours are converted there too.
TEST(Colour, ALargePhotoStreamedIntoItsPrintIsConvertedToo) {
    images::ensureVips();
    QTemporaryDir dir;
    const QByteArray p3 = displayP3();
    const QString photo = patchPhoto(dir, QStringLiteral("large.jpg"), p3, 1000);  // 24 MP
    const Difference printed = deltaE(printedLab(photo, images::testing::printFormat(5400, 3600)),
                                      expectedLab(p3, TYPE_RGB_16, patchNumbers()));
    EXPECT_LT(printed.mean, 3.0);
    EXPECT_LT(printed.worst, 8.0);
}

// A grey photo with a grey profile of gamma 1.8 (an old Mac's): its greys are converted
// as LittleCMS converts them, in the print and in the viewer.
TEST(Colour, AGreyPhotosProfileIsAppliedToo) {
    images::ensureVips();
    QTemporaryDir dir;
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    const Profile profile(cmsCreateGrayProfile(cmsD50_xyY(), gamma), cmsCloseProfile);
    cmsFreeToneCurve(gamma);
    const QByteArray icc = saved(profile.get());
    const QString photo = patchPhoto(dir, QStringLiteral("grey.jpg"), icc, kSide, true);
    const std::vector<cmsCIELab> expected = expectedLab(icc, TYPE_GRAY_16, patchNumbers(true));
    for (const Difference& d :
         {deltaE(printedLab(photo), expected), deltaE(previewLab(photo), expected)}) {
        EXPECT_LT(d.mean, 3.0);
        EXPECT_LT(d.worst, 8.0);
    }
    // Taken as sRGB, as before: visibly lighter in the middle greys.
    const QString asIs = patchPhoto(dir, QStringLiteral("grey-as-is.jpg"), {}, kSide, true);
    EXPECT_GT(deltaE(printedLab(asIs), expected).mean, 3.0);
}

// A CMYK photo with its profile embedded (Ghostscript's default CMYK): printed and shown
// in that profile's colours. libvips's own CMYK conversion takes no profile the photo
// carries, so such photos were printed as any CMYK photo.
TEST(Colour, ACmykPhotosProfileIsApplied) {
    images::ensureVips();
    QTemporaryDir dir;
    const char* profilePath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const QByteArray cmykIcc = readProfile(profilePath);
    ASSERT_FALSE(cmykIcc.isEmpty()) << "libgs-common";
    // The patches, made CMYK through the profile, which comes along; and without it.
    const QString rgb = patchPhoto(dir, QStringLiteral("rgb.jpg"), {});
    VImage cmyk = VImage::new_from_file(QFile::encodeName(rgb).constData())
                      .icc_transform(profilePath, VImage::option()
                                                      ->set("input_profile", "srgb")
                                                      ->set("intent", VIPS_INTENT_RELATIVE));
    ASSERT_EQ(cmyk.bands(), 4);
    const QString tagged = dir.filePath(QStringLiteral("cmyk.jpg"));
    cmyk.jpegsave(QFile::encodeName(tagged).constData(), VImage::option()->set("Q", 95));
    const QString untagged = dir.filePath(QStringLiteral("cmyk-untagged.jpg"));
    cmyk.jpegsave(QFile::encodeName(untagged).constData(),
                  VImage::option()->set("Q", 95)->set("strip", true));

    // The colours the file holds, through the profile into sRGB.
    const VImage stored = VImage::new_from_file(QFile::encodeName(tagged).constData());
    const std::vector<cmsCIELab> expected = expectedLab(
        cmykIcc, TYPE_CMYK_16, patchMeans(stored, 0, 0, stored.width(), stored.height()));

    for (const Difference& d :
         {deltaE(printedLab(tagged), expected), deltaE(previewLab(tagged), expected)}) {
        EXPECT_LT(d.mean, 3.0);
        EXPECT_LT(d.worst, 8.0);
    }
    // Without its profile, a CMYK photo is printed as before: libvips's own conversion.
    const QByteArray asBefore = images::preparePrint(untagged, kFormat, QStringLiteral("С полями"));
    EXPECT_FALSE(images::preparePrint(tagged, kFormat, QStringLiteral("С полями")) == asBefore);
    // libvips's own conversion, which the tagged photo got before, is visibly off them.
    EXPECT_GT(deltaE(printedLab(untagged), expected).mean, 3.0);
}

namespace {

// An input profile whose conversion is a chain of stages (matrices in its float DToB0
// tag), each of which costs LittleCMS time as it builds and runs the transform: a
// small file that could keep a print, the list's hint or the viewer busy for minutes.
QByteArray chainedProfile(int stages) {
    const Profile profile(cmsCreateProfilePlaceholder(nullptr), cmsCloseProfile);
    cmsSetProfileVersion(profile.get(), 4.3);
    cmsSetDeviceClass(profile.get(), cmsSigInputClass);
    cmsSetColorSpace(profile.get(), cmsSigRgbData);
    cmsSetPCS(profile.get(), cmsSigXYZData);
    const cmsFloat64Number toXyz[9] = {0.4361, 0.3851, 0.1431, 0.2225, 0.7169,
                                       0.0606, 0.0139, 0.0971, 0.7141};
    const cmsFloat64Number same[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    cmsPipeline* chain = cmsPipelineAlloc(nullptr, 3, 3);
    for (int i = 0; i < stages; ++i) {
        cmsPipelineInsertStage(chain, cmsAT_END,
                               cmsStageAllocMatrix(nullptr, 3, 3, i == 0 ? toXyz : same, nullptr));
    }
    // The 16-bit tag a v4 input profile must carry: one stage of curves.
    const cmsFloat64Number gamma[1] = {1.0};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 1, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsPipeline* plain = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(plain, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsFreeToneCurve(curve);
    // For the perceptual and the relative colorimetric intent.
    for (const auto& [floats, sixteen] :
         {std::pair{cmsSigDToB0Tag, cmsSigAToB0Tag}, std::pair{cmsSigDToB1Tag, cmsSigAToB1Tag}}) {
        EXPECT_TRUE(cmsWriteTag(profile.get(), floats, chain));
        EXPECT_TRUE(cmsWriteTag(profile.get(), sixteen, plain));
    }
    cmsPipelineFree(chain);
    cmsPipelineFree(plain);
    const cmsCIEXYZ d50 = {0.9642, 1.0, 0.8249};
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, &d50);
    return saved(profile.get());
}

}  // namespace

// A profile whose conversion is a chain of thousands of stages is ignored at once, with
// the photo printed as an untagged one; a chain of a few stages still converts.
TEST(Colour, AProfileOfThousandsOfStagesIsIgnoredAtOnce) {
    const QByteArray hostile = chainedProfile(4000);
    ASSERT_FALSE(hostile.isEmpty());
    ASSERT_LT(hostile.size(), images::kLargestProfile);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(
        images::colourSource(QStringLiteral("hostile.jpg"), hostile, images::Channels::Rgb));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(
        images::colourSource(QStringLiteral("few.jpg"), chainedProfile(3), images::Channels::Rgb));
}
