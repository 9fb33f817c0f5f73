#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vips {
class VImage;
}

// Pictures besides JPEG as phones, editors and messengers save them: HEIF (a phone's HEIC,
// and AVIF), PNG, WebP and TIFF. Each kind is read by libvips's own loader for it, chosen
// by the file's first bytes, so that no other loader of libvips ever sees a file the
// customer added. Any thread.
namespace images {

enum class PictureKind { Heif, Png, Webp, Tiff };

// The kind a file's first bytes announce (at least 32 of them are looked at where the
// file has them); none for anything else, JPEG included.
std::optional<PictureKind> pictureKindOf(QByteArrayView head);
// The same for a file; none when it cannot be read.
std::optional<PictureKind> pictureKindOf(const QString& path);

// The name of libvips's loader of a kind ("heifload"). libvips's HEIF module, which the
// program does not load at start, is loaded the first time a HEIF picture is met;
// raises platform::Error when it is not installed.
const char* loaderOf(PictureKind kind);

struct PictureHeader {
    PictureKind kind = PictureKind::Png;
    // As the picture is shown: a HEIF picture's own rotation applied.
    int width = 0;
    int height = 0;
};

// Opens a picture of a kind through its loader: its header is read, its pixels are
// decoded when the image is read (sequential: once from top to bottom, a cut-short file a
// failure). Of a picture of several pages or frames, the first; of a HEIF file, its
// primary picture. Raises vips::VError, or platform::Error without the HEIF module.
vips::VImage loadPictureFile(const QString& path, PictureKind kind, bool sequential);

// What a picture of these kinds is, from its header alone (nothing is decoded); none,
// with a log line, when the file is none of them or its header does not read.
std::optional<PictureHeader> readPictureHeader(const QString& path);

}  // namespace images
