/*
 * Builds an ICC profile from a HEIF picture's nclx colour description, reaching libheif only
 * through function pointers looked up at run time in a shared library already in the process.
 * libheif() resolves them once, on its first call, and answers null unless every one was found.
 * heifColourProfile opens the file with them, takes the primary image's nclx description and hands
 * it to profileOf, which makes an RGB profile with LittleCMS from its primaries, white point and
 * transfer curve and saves it to bytes. sRGB or unspecified primaries, a missing library and every
 * failure give an empty array.
 */
#include "images/heifcolour.h"

#include <gmodule.h>
#include <lcms2.h>
#include <libheif/heif.h>

#include <QFile>
#include <memory>

#include "images/log.h"

namespace images {

namespace {

// The few functions of libheif read here, found in the copy libvips's HEIF module
// brought into the process: the program itself does not link libheif, so that a start
// costs nothing of it.
struct Libheif {
    // Each pointer stays null until its symbol is found; complete() needs all eight, so a library
    // lacking any one of them is treated as absent.
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_file) readFromFile = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryHandle = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_image_handle_get_color_profile_type) profileType = nullptr;
    decltype(&heif_image_handle_get_nclx_color_profile) nclxProfile = nullptr;
    decltype(&heif_nclx_color_profile_free) nclxFree = nullptr;

    bool complete() const {
        return contextAlloc && contextFree && readFromFile && primaryHandle && handleRelease &&
               profileType && nclxProfile && nclxFree;
    }
};

// A symbol that is not found leaves the pointer as it was, null, which complete() then catches.
template <typename F>
void find(GModule* module, const char* name, F& function) {
    gpointer symbol = nullptr;
    if (g_module_symbol(module, name, &symbol)) {
        function = reinterpret_cast<F>(symbol);
    }
}

const Libheif* libheif() {
    // A function-local static, so the lookup runs once even with several threads on their first
    // call; a failed open keeps the all-null set for the rest of the run.
    static const Libheif found = [] {
        Libheif l;
        GModule* module = g_module_open("libheif.so.1", G_MODULE_BIND_LAZY);
        if (module == nullptr) {
            return l;
        }
        // Made resident so the library is never unloaded and the stored pointers stay valid; the
        // handle is never closed.
        g_module_make_resident(module);
        find(module, "heif_context_alloc", l.contextAlloc);
        find(module, "heif_context_free", l.contextFree);
        find(module, "heif_context_read_from_file", l.readFromFile);
        find(module, "heif_context_get_primary_image_handle", l.primaryHandle);
        find(module, "heif_image_handle_release", l.handleRelease);
        find(module, "heif_image_handle_get_color_profile_type", l.profileType);
        find(module, "heif_image_handle_get_nclx_color_profile", l.nclxProfile);
        find(module, "heif_nclx_color_profile_free", l.nclxFree);
        return l;
    }();
    // Callers test one pointer instead of eight.
    return found.complete() ? &found : nullptr;
}

// The transfer curve a number names (ITU-T H.273); the sRGB curve where it names one
// a print cannot show otherwise (PQ, HLG) or names none.
cmsToneCurve* transferCurve(heif_transfer_characteristics transfer) {
    // Anything else, including PQ and HLG, gets LittleCMS's parametric type 4 curve with sRGB's
    // parameters: gamma 2.4, a = 1/1.055, b = 0.055/1.055, c = 1/12.92 for the linear part, and a
    // break at 0.04045.
    switch (transfer) {
        case heif_transfer_characteristic_linear:
            return cmsBuildGamma(nullptr, 1.0);
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            return cmsBuildGamma(nullptr, 2.2);
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
            return cmsBuildGamma(nullptr, 2.8);
        default: {
            const cmsFloat64Number srgb[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
            return cmsBuildParametricToneCurve(nullptr, 4, srgb);
        }
    }
}

QByteArray profileOf(const heif_color_profile_nclx& nclx) {
    // BT.709 has sRGB's primaries, and unspecified ones are taken as sRGB, so the transfer curve
    // is not looked at for them and no conversion follows.
    if (nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
        nclx.color_primaries == heif_color_primaries_unspecified) {
        return {};  // sRGB's primaries
    }
    // Only the chromaticities x and y matter to the profile; Y is given as 1.
    const cmsCIExyY white{nclx.color_primary_white_x, nclx.color_primary_white_y, 1.0};
    const cmsCIExyYTRIPLE primaries{{nclx.color_primary_red_x, nclx.color_primary_red_y, 1.0},
                                    {nclx.color_primary_green_x, nclx.color_primary_green_y, 1.0},
                                    {nclx.color_primary_blue_x, nclx.color_primary_blue_y, 1.0}};
    // The curve is freed on every return path, after the profile has been made; the same curve is
    // used for all three channels.
    const std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> curve(
        transferCurve(nclx.transfer_characteristics), cmsFreeToneCurve);
    if (!curve) {
        return {};
    }
    cmsToneCurve* curves[] = {curve.get(), curve.get(), curve.get()};
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
        cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);
    // The first save, with no buffer, only reports the size; the second writes into a buffer of
    // that size.
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        return {};
    }
    // Left uninitialised because the second save fills every byte.
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) {
        return {};
    }
    return bytes;
}

}  // namespace

QByteArray heifColourProfile(const QString& path) {
    const Libheif* heif = libheif();
    // Logged on every call while the library is missing.
    if (heif == nullptr) {
        qCWarning(lcImages) << "libheif is not at hand: HEIF colour descriptions are not read";
        return {};
    }
    // The context, and below it the handle and the description, are released by libheif's own
    // functions on every return.
    const std::unique_ptr<heif_context, decltype(heif->contextFree)> context(heif->contextAlloc(),
                                                                             heif->contextFree);
    if (!context ||
        heif->readFromFile(context.get(), QFile::encodeName(path).constData(), nullptr).code !=
            heif_error_Ok) {
        return {};
    }
    heif_image_handle* primary = nullptr;
    if (heif->primaryHandle(context.get(), &primary).code != heif_error_Ok) {
        return {};
    }
    const std::unique_ptr<heif_image_handle, decltype(heif->handleRelease)> handle(
        primary, heif->handleRelease);
    // A picture with an embedded ICC profile, or with no description, ends here empty.
    if (heif->profileType(handle.get()) != heif_color_profile_type_nclx) {
        return {};
    }
    heif_color_profile_nclx* read = nullptr;
    // Both the error code and a null result are checked before the pointer is owned.
    if (heif->nclxProfile(handle.get(), &read).code != heif_error_Ok || read == nullptr) {
        return {};
    }
    const std::unique_ptr<heif_color_profile_nclx, decltype(heif->nclxFree)> nclx(read,
                                                                                  heif->nclxFree);
    return profileOf(*nclx);
}

}  // namespace images
