#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

namespace vips {
class VImage;
}

// A photo's own colours in prints and previews: a photo whose embedded colour profile
// is not sRGB (a phone's Display P3, a camera's Adobe RGB, an editor's ProPhoto) holds
// numbers in that space; a lab prints sRGB, so they are converted, LittleCMS through
// libvips's ICC operations, relative colorimetric with black point compensation. Any
// thread.
namespace images {

// Profiles larger than this are ignored: real ones are kilobytes (a printer's with
// large tables a few hundred).
inline constexpr qsizetype kLargestProfile = 4 * 1024 * 1024;

// The kind of picture a profile is for.
enum class Channels { Grey, Rgb, Cmyk };

// A profile's conversion to sRGB for 8-bit pixels of three bytes (red, green, blue; a
// grey picture's three alike), in place. Used by one thread at a time.
class SrgbTransform {
public:
    // None when LittleCMS cannot make the transform.
    static std::unique_ptr<SrgbTransform> make(const QByteArray& profile, Channels channels);
    ~SrgbTransform();
    SrgbTransform(const SrgbTransform&) = delete;
    SrgbTransform& operator=(const SrgbTransform&) = delete;

    void apply(unsigned char* pixels, size_t count) const;

private:
    explicit SrgbTransform(void* transform) : transform_(transform) {}
    void* transform_;
};

// Where a picture's numbers come from when they are not sRGB: its profile, for a picture
// of these channels, and for an RGB or grey one (which the program decodes itself) the
// conversion made from it; a CMYK one libvips loads and converts.
struct ColourSource {
    QByteArray profile;
    Channels channels = Channels::Rgb;
    std::shared_ptr<const SrgbTransform> transform;
};

// The embedded profile the picture is converted from, when it is one: a valid profile of
// the picture's colour space (RGB, grey or CMYK) usable as input, and not sRGB itself. Anything
// else (no profile, sRGB, one damaged, too large, of another colour space or kind) is
// none, with a log line where the photo carried one: its numbers are then taken as
// sRGB, as an untagged photo's are.
std::optional<ColourSource> colourSource(const QString& path, const QByteArray& icc,
                                         Channels channels);

// The 8-bit picture as 8-bit sRGB: converted from the source's profile (three bands, a
// grey picture's alike; four for CMYK, as libvips loads it), or as it is without one. Computed when
// read, like the rest of a libvips pipeline; raises vips::VError when it cannot be.
vips::VImage inSrgb(const vips::VImage& picture, const std::optional<ColourSource>& source);

}  // namespace images
