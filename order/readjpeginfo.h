#pragma once

#include <QString>
#include <optional>

#include "platform/error.h"

namespace order {

// A file that exists but cannot be opened (no permission, locked); the text is the
// message the user sees, with the system's reason.
class FileOpenError : public platform::Error {
public:
    using platform::Error::Error;
};

// What the probe reads of a photo it takes.
struct JpegInfo {
    quint16 width = 0;
    quint16 height = 0;
    qint32 size = 0;  // the low 32 bits of the file's length
};

// Reads a photo's pixel size from its JPEG frame header and the file's size without
// decoding it; only the marker walk is read. Nothing when it is not a photo the program
// takes (no usable SOF0, SOF1 or SOF2 frame header, an empty size, anything but a
// regular file: a folder, a pipe, a device is refused without being read): an answer,
// not a failure. Throws FileOpenError, whose text the customer is told, when the file
// cannot be opened.
std::optional<JpegInfo> ReadJpegInfo(const QString& FileName);

// What the order takes of a photo: a JPEG as ReadJpegInfo reads it, and otherwise a HEIF
// (HEIC, AVIF), PNG, WebP or TIFF picture by its header (see images/pictureheader.h), as
// it is shown, when neither side is past 65 535 pixels. The same answers and failure
// otherwise.
std::optional<JpegInfo> ReadPhotoInfo(const QString& FileName);

}  // namespace order
