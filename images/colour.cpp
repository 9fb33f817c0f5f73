#include "images/colour.h"

#include <lcms2.h>
#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "images/log.h"

namespace images {

using vips::VImage;

namespace {

// Profiles are opened for each photo: LittleCMS's objects are not to be shared
// between threads, and opening one costs microseconds.
using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

Profile openProfile(const QByteArray& icc) {
    return {cmsOpenProfileFromMem(icc.constData(), static_cast<cmsUInt32Number>(icc.size())),
            cmsCloseProfile};
}

bool near(const cmsCIEXYZ& a, const cmsCIEXYZ& b) {
    // sRGB profiles of different makers round their colorants differently.
    constexpr double kTolerance = 0.002;
    return std::abs(a.X - b.X) < kTolerance && std::abs(a.Y - b.Y) < kTolerance &&
           std::abs(a.Z - b.Z) < kTolerance;
}

// Whether an RGB profile is sRGB in what it does: sRGB's colorants and tone curves.
bool isSrgb(cmsHPROFILE profile) {
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    const cmsTagSignature colorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                         cmsSigBlueColorantTag};
    const cmsTagSignature curves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int i = 0; i < 3; ++i) {
        const auto* own = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorants[i]));
        const auto* its = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), colorants[i]));
        if (own == nullptr || its == nullptr || !near(*own, *its)) {
            return false;
        }
        const auto* ownCurve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[i]));
        const auto* itsCurve = static_cast<const cmsToneCurve*>(cmsReadTag(srgb.get(), curves[i]));
        if (ownCurve == nullptr || itsCurve == nullptr) {
            return false;
        }
        for (int step = 1; step <= 20; ++step) {
            const float x = static_cast<float>(step) / 20.0f;
            if (std::abs(cmsEvalToneCurveFloat(ownCurve, x) - cmsEvalToneCurveFloat(itsCurve, x)) >
                0.004f) {
                return false;
            }
        }
    }
    return true;
}

// The most stages a profile's conversion may chain: a real profile's LUT has at most
// five (curves, a matrix, curves, a table, curves), a float one a few more. Each stage
// costs LittleCMS time as it builds and runs a transform, so a profile chaining
// thousands of them in a small file would hold a print or the viewer for minutes.
constexpr cmsUInt32Number kMostStages = 16;

// Whether the profile's conversions are chains short enough to build and run. Only a
// float conversion (a multiProcessElements tag) chains any number of stages; the
// others hold five at the most. Its count is read from the tag's raw bytes, before
// LittleCMS parses (and copies) every stage it names.
bool boundedChains(cmsHPROFILE profile) {
    const cmsTagSignature tables[] = {cmsSigDToB0Tag, cmsSigDToB1Tag, cmsSigDToB2Tag,
                                      cmsSigDToB3Tag, cmsSigBToD0Tag, cmsSigBToD1Tag,
                                      cmsSigBToD2Tag, cmsSigBToD3Tag};
    for (const cmsTagSignature tag : tables) {
        if (!cmsIsTag(profile, tag)) {
            continue;
        }
        // The type, 4 bytes reserved, the channels in and out, the count of elements.
        unsigned char head[16] = {};
        if (cmsReadRawTag(profile, tag, head, sizeof head) < sizeof head) {
            return false;
        }
        const cmsUInt32Number type =
            (cmsUInt32Number{head[0]} << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        const cmsUInt32Number count =
            (cmsUInt32Number{head[12]} << 24) | (head[13] << 16) | (head[14] << 8) | head[15];
        if (type == cmsSigMultiProcessElementType && count > kMostStages) {
            return false;
        }
    }
    return true;
}

cmsHTRANSFORM transformToSrgb(const QByteArray& icc, Channels channels) {
    const Profile profile = openProfile(icc);
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    if (!profile || !srgb) {
        return nullptr;
    }
    // A grey picture's three bytes a pixel: its grey, then two more read past.
    constexpr cmsUInt32Number kGreyOfThree =
        COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(2);
    // Used by one thread at a time, but not always the same: no cache of the last pixel.
    const cmsUInt32Number from = channels == Channels::Rgb    ? TYPE_RGB_8
                                 : channels == Channels::Grey ? kGreyOfThree
                                                              : TYPE_CMYK_8;
    return cmsCreateTransform(profile.get(), from, srgb.get(), TYPE_RGB_8,
                              INTENT_RELATIVE_COLORIMETRIC,
                              cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
}

}  // namespace

std::optional<ColourSource> colourSource(const QString& path, const QByteArray& icc,
                                         Channels channels) {
    if (icc.isEmpty()) {
        return std::nullopt;
    }
    if (icc.size() > kLargestProfile) {
        qCWarning(lcImages) << path << ": its colour profile of" << icc.size()
                            << "bytes is ignored (too large)";
        return std::nullopt;
    }
    const Profile profile = openProfile(icc);
    if (!profile) {
        qCWarning(lcImages) << path << ": its colour profile is damaged and ignored";
        return std::nullopt;
    }
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    const cmsColorSpaceSignature wanted = channels == Channels::Rgb    ? cmsSigRgbData
                                          : channels == Channels::Grey ? cmsSigGrayData
                                                                       : cmsSigCmykData;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile.get());
    const bool input = kind == cmsSigInputClass || kind == cmsSigDisplayClass ||
                       kind == cmsSigColorSpaceClass || kind == cmsSigOutputClass;
    if (space != wanted || !input ||
        !cmsIsIntentSupported(profile.get(), INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_INPUT)) {
        qCWarning(lcImages) << path << ": its colour profile is not one for this picture and is"
                            << "ignored";
        return std::nullopt;
    }
    if (channels == Channels::Rgb && isSrgb(profile.get())) {
        return std::nullopt;  // its numbers are sRGB already
    }
    if (!boundedChains(profile.get())) {
        qCWarning(lcImages) << path << ": its colour profile chains more conversion stages"
                            << "than a profile needs and is ignored";
        return std::nullopt;
    }
    // A profile whose tags do not make a transform (a broken tag, a curve that does
    // not read) is as good as none.
    std::shared_ptr<const SrgbTransform> transform = SrgbTransform::make(icc, channels);
    if (!transform) {
        qCWarning(lcImages) << path << ": its colour profile does not convert and is ignored";
        return std::nullopt;
    }
    if (channels == Channels::Cmyk) {
        transform.reset();  // libvips converts it, as it loads the photo
    }
    return ColourSource{icc, channels, std::move(transform)};
}

std::unique_ptr<SrgbTransform> SrgbTransform::make(const QByteArray& profile, Channels channels) {
    cmsHTRANSFORM transform = transformToSrgb(profile, channels);
    if (transform == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<SrgbTransform>(new SrgbTransform(transform));
}

SrgbTransform::~SrgbTransform() {
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void SrgbTransform::apply(unsigned char* pixels, size_t count) const {
    // Both layouts have three bytes a pixel, so each pixel is read before it is written.
    constexpr size_t kPart = 1u << 20;
    for (size_t done = 0; done < count; done += kPart) {
        const auto n = static_cast<cmsUInt32Number>(std::min(kPart, count - done));
        cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), pixels + done * 3, pixels + done * 3,
                       n);
    }
}

VImage inSrgb(const VImage& picture, const std::optional<ColourSource>& source) {
    if (!source) {
        return picture;
    }
    const QByteArray& profile = source->profile;
    const Channels channels = source->channels;
    // The profile travels with the picture as libvips's own embedded profile.
    VImage tagged =
        channels == Channels::Cmyk
            ? picture.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK))
        : channels == Channels::Rgb
            ? picture.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
            : picture.extract_band(0).copy(
                  VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    void* bytes = g_malloc(static_cast<gsize>(profile.size()));
    std::memcpy(bytes, profile.constData(), static_cast<size_t>(profile.size()));
    tagged.set(VIPS_META_ICC_NAME, reinterpret_cast<VipsCallbackFn>(vips_area_free_cb), bytes,
               static_cast<size_t>(profile.size()));
    VImage srgb = tagged.icc_transform("srgb", VImage::option()
                                                   ->set("embedded", true)
                                                   ->set("intent", VIPS_INTENT_RELATIVE)
                                                   ->set("black_point_compensation", true)
                                                   ->set("depth", 8));
    if (srgb.format() != VIPS_FORMAT_UCHAR) {
        srgb = srgb.cast(VIPS_FORMAT_UCHAR);
    }
    // The print carries no profile: its numbers are sRGB, as the lab takes them.
    srgb.remove(VIPS_META_ICC_NAME);
    return srgb;
}

}  // namespace images
