#pragma once

#include <vips/vips8>

#include <QString>
#include <optional>

#include "images/colour.h"
#include "images/pictureheader.h"

// A picture of the kinds besides JPEG (see pictureheader.h) made ready for the scaling
// engine, as a JPEG photo's decode is: 8 bits a sample (a 16-bit picture reduced),
// transparency laid on white, a grey picture's grey in all three bands, CMYK converted.
// Any thread.
namespace images {

struct OpenedPicture {
    // 8-bit, three bands, with the picture's own numbers: read when computed.
    vips::VImage picture;
    // How to make its numbers sRGB (see colour.h): an embedded profile that is not sRGB,
    // or a HEIF picture's colour description of other primaries; none when they are sRGB.
    std::optional<ColourSource> colour;
    int width() const;
    int height() const;
};

// Refuses before anything is decoded what a JPEG photo is refused for: more pixels than
// any camera makes (refuseHuge), and a picture that its loader decodes whole (HEIF,
// WebP) past the memory a decode may take. Raises PrepareError, also when the file
// does not read as its kind.
OpenedPicture openPicture(const QString& path, PictureKind kind, bool sequential);

}  // namespace images
