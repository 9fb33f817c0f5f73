#pragma once

#include <vips/vips8>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Pictures of the kinds besides JPEG, made at run time for tests and benchmarks: the
// same picture written as PNG (8 or 16 bits, with or without transparency), WebP, TIFF,
// HEIC (through Debian's heif-enc, or turned through libheif), each with a colour profile
// or without, and as a JPEG to compare with.
namespace testing_support {

// Display P3 as phones write it: the P3 primaries, D65, the sRGB tone curve.
QByteArray displayP3Profile();

// A picture of four patches: red and green over blue and grey (the grey patch white
// with whiteCorner), 8-bit RGB. Turned or mirrored, it shows.
vips::VImage patchPicture(int width, int height, bool whiteCorner = false);

struct PictureOptions {
    bool sixteenBits = false;
    // The grey patch fully transparent, the rest opaque.
    bool transparentCorner = false;
    // A second page (TIFF) or frame (WebP), all green, after the picture.
    bool secondPage = false;
    // Embedded as the file's colour profile.
    QByteArray icc;
};

// Writes the picture in the kind its extension names (.png, .webp, .tif, .jpg at
// quality 95); false, with a test failure, when it cannot be.
bool writePicture(const QString& path, const vips::VImage& picture,
                  const PictureOptions& options = {});

// A HEIC file made by heif-enc from a picture file (its colour profile kept), with the
// further arguments given (an nclx colour description, say).
bool writeHeic(const QString& from, const QString& heic, const QStringList& arguments = {});

// A HEIC file, through libheif itself, whose stored picture is turned (orientation 6) or
// mirrored (2) so that its own transformation shows it as the picture file it was made
// from (1: as it is); with primaries (an H.273 number, 12 for Display P3) its colour
// description says so.
bool writeTurnedHeic(const QString& from, const QString& heic, int orientation,
                     std::optional<int> primaries = std::nullopt);

}  // namespace testing_support
