#pragma once

#include <QByteArray>
#include <QString>

#include "formats/formatsrecord.h"
#include "images/layout.h"
#include "images/prepareerror.h"

namespace images {

// Marks an encoded JPEG as 300 dpi: within its first 50 bytes, after the five bytes
// "JFIF" and 0, the density unit and both densities become 1, 300, 300. A JPEG without
// that segment there is left as it is.
void stampDensity(QByteArray& jpeg);

// The largest shrink of libvips's JPEG loader (1, 2, 4 or 8) that still leaves at least
// the given size of a picture of the given size.
int decodeShrink(int width, int height, int neededWidth, int neededHeight);

// What the upload does with one photo before sending it: loads the file (its
// orientation tag is not applied), turns a portrait picture 90° clockwise, lays it out
// on the format's canvas at full size with the row's how-to-print choice, its colours
// converted to sRGB from an embedded profile that is not sRGB (see colour.h), encodes it as JPEG
// quality 80 with a JFIF segment and nothing of the photo's metadata, and marks it 300 dpi. A JPEG
// is decoded at the smallest DCT scale that still leaves the size it is drawn at, and turned after
// scaling. A borderless print keeps its picture at crop (see placePicture). Raises
// PrepareError.
QByteArray preparePrint(const QString& path, const formats::TFormatsRecord& format,
                        const QString& how, double crop = kCropCentre);

}  // namespace images
