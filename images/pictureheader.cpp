#include "images/pictureheader.h"

#include <gmodule.h>
#include <vips/vips8>

#include <QFile>
#include <mutex>

#include "images/log.h"
#include "images/vipsinit.h"
#include "platform/error.h"

namespace images {

namespace {

bool startsWith(QByteArrayView head, qsizetype at, QByteArrayView text) {
    return head.size() >= at + text.size() && head.sliced(at, text.size()) == text;
}

// An ISO base media file whose brands name a HEIF picture (HEVC or AV1): its first box
// is "ftyp", with the major brand and then, after a version, the compatible brands.
bool isHeif(QByteArrayView head) {
    if (!startsWith(head, 4, "ftyp") || head.size() < 16) {
        return false;
    }
    static constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                              "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
    const auto box = static_cast<qsizetype>(
        (static_cast<uchar>(head[0]) << 24) | (static_cast<uchar>(head[1]) << 16) |
        (static_cast<uchar>(head[2]) << 8) | static_cast<uchar>(head[3]));
    const qsizetype end = std::min(head.size(), box);
    for (qsizetype at = 8; at + 4 <= end; at += 4) {
        if (at == 12) {
            continue;  // the minor version
        }
        for (const char* brand : kBrands) {
            if (head.sliced(at, 4) == QByteArrayView(brand)) {
                return true;
            }
        }
    }
    return false;
}

// libvips's HEIF loader lives in a module of its own (it brings libheif and its codecs);
// the program starts without libvips's modules (see ensureVips) and loads this one alone
// when it first needs it. A module once loaded stays.
void loadHeifModule() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        ensureVips();
        const QByteArray path = QByteArrayLiteral(KORVELLA_VIPS_MODULE_DIR "/vips-heif.so");
        GModule* module = g_module_open(path.constData(), G_MODULE_BIND_LAZY);
        if (module == nullptr) {
            qCWarning(lcImages) << "libvips's HEIF module does not load:" << g_module_error();
            return;
        }
        g_module_make_resident(module);
        loaded = true;
    });
    if (!loaded) {
        throw platform::Error(QStringLiteral(
            "нет модуля libvips для снимков HEIF (в Debian он входит в пакет libvips42)"));
    }
}

}  // namespace

std::optional<PictureKind> pictureKindOf(QByteArrayView head) {
    if (startsWith(head, 0, "\x89PNG\r\n\x1a\n")) {
        return PictureKind::Png;
    }
    if (startsWith(head, 0, "RIFF") && startsWith(head, 8, "WEBP")) {
        return PictureKind::Webp;
    }
    if (startsWith(head, 0, QByteArrayView("II*\0", 4)) ||
        startsWith(head, 0, QByteArrayView("MM\0*", 4)) ||
        startsWith(head, 0, QByteArrayView("II+\0", 4)) ||
        startsWith(head, 0, QByteArrayView("MM\0+", 4))) {
        return PictureKind::Tiff;
    }
    if (isHeif(head)) {
        return PictureKind::Heif;
    }
    return std::nullopt;
}

std::optional<PictureKind> pictureKindOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Enough for a HEIF file's brands, which may follow a few others.
    const QByteArray head = file.read(64);
    return pictureKindOf(QByteArrayView(head));
}

const char* loaderOf(PictureKind kind) {
    switch (kind) {
        case PictureKind::Heif:
            loadHeifModule();
            return "heifload";
        case PictureKind::Png:
            return "pngload";
        case PictureKind::Webp:
            return "webpload";
        case PictureKind::Tiff:
            return "tiffload";
    }
    return "pngload";
}

vips::VImage loadPictureFile(const QString& path, PictureKind kind, bool sequential) {
    ensureVips();
    const QByteArray file = QFile::encodeName(path);
    vips::VImage picture;
    vips::VOption* options = vips::VImage::option()->set("filename", file.constData());
    if (sequential) {
        options->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
    }
    vips::VImage::call(loaderOf(kind), options->set("out", &picture));
    return picture;
}

std::optional<PictureHeader> readPictureHeader(const QString& path) {
    const std::optional<PictureKind> kind = pictureKindOf(path);
    if (!kind) {
        return std::nullopt;
    }
    try {
        // A load operation reads the header; the pixels would be decoded only when asked.
        const vips::VImage picture = loadPictureFile(path, *kind, false);
        if (picture.width() <= 0 || picture.height() <= 0) {
            return std::nullopt;
        }
        return PictureHeader{*kind, picture.width(), picture.height()};
    } catch (const vips::VError& e) {
        vips_error_clear();
        qCWarning(lcImages) << path << "is not a picture that reads:"
                            << QString::fromUtf8(e.what()).trimmed();
        return std::nullopt;
    } catch (const platform::Error& e) {
        qCWarning(lcImages) << path << ":" << e.text();
        return std::nullopt;
    }
}

}  // namespace images
