#pragma once

#include <QString>

#include "platform/error.h"

namespace images {

// A photo that cannot be made into a print or a preview (unreadable, corrupt,
// truncated, a format the imaging library cannot decode). The text says why, in the
// customer's language and without the photo's name, which the message around it gives.
class PrepareError : public platform::Error {
public:
    using platform::Error::Error;
};

// A library failed on this photo: its own (English) text goes to the log, and the
// customer reads that the photo is damaged (a JPEG one, unless the file's first bytes
// name another kind of picture).
PrepareError damagedPhoto(const QString& path, const QString& libraryText);

// Refuses, before any decoding, a picture of more than 250 megapixels: no camera makes
// them, decompression bombs do. The print, the viewer and the list's thumbnails alike.
void refuseHuge(const QString& path, int width, int height);

}  // namespace images
