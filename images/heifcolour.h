#pragma once

#include <QByteArray>
#include <QString>

namespace images {

// The ICC profile a HEIF picture's colour description (its "nclx": primaries and transfer
// curve by number) stands for, made with LittleCMS, when its primaries are not sRGB's
// (a phone's Display P3, BT.2020); empty when they are, when the picture has no such
// description (an embedded ICC profile, which libvips reads, or nothing), or when it
// cannot be read. libheif is reached through libvips's HEIF module, which must have been
// loaded (see loaderOf). Any thread.
QByteArray heifColourProfile(const QString& path);

}  // namespace images
