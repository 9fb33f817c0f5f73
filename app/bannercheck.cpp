#include "app/bannercheck.h"

#include <algorithm>
#include <optional>

namespace {

// A walk over a GIF's blocks (header, colour tables, extensions, image descriptors),
// skipping the compressed data; no pixel is decoded.
class GifBlocks {
public:
    explicit GifBlocks(const QByteArray& bytes) : bytes_(bytes) {}

    bool has(qsizetype n) const { return at_ + n <= bytes_.size(); }
    int byte() { return has(1) ? static_cast<unsigned char>(bytes_[at_++]) : -1; }
    int word() {
        const int low = byte();
        const int high = byte();
        return low < 0 || high < 0 ? -1 : low | high << 8;
    }
    bool skip(qsizetype n) {
        if (!has(n)) {
            return false;
        }
        at_ += n;
        return true;
    }
    // Data sub-blocks up to their empty terminator.
    bool skipSubBlocks() {
        for (;;) {
            const int size = byte();
            if (size < 0) {
                return false;
            }
            if (size == 0) {
                return true;
            }
            if (!skip(size)) {
                return false;
            }
        }
    }
    bool colourTable(int packed) { return (packed & 0x80) == 0 || skip(3 << ((packed & 7) + 1)); }
    bool startsWith(const char* text) const { return bytes_.startsWith(text); }

private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

// What the walk over the frames found.
struct Frames {
    int count = 0;
    int shortestDelay = -1;  // hundredths of a second; -1 before the first frame
};

const QString kBroken = QStringLiteral("a damaged GIF picture");

bool tooLarge(const BannerLimits& limits, int width, int height) {
    return width > limits.picture.width() || height > limits.picture.height();
}

// A graphic control extension's delay is kept for the next frame; other extensions
// are skipped. False when the extension is damaged.
bool readExtension(GifBlocks& blocks, int& delay) {
    const int label = blocks.byte();
    if (label == 0xF9) {
        if (blocks.byte() != 4 || blocks.byte() < 0) {
            return false;
        }
        delay = blocks.word();
        if (delay < 0 || !blocks.skip(1)) {
            return false;
        }
    }
    return label >= 0 && blocks.skipSubBlocks();
}

// Walks the blocks after the logical screen up to the trailer: every frame inside the
// limits, the frames counted with their shortest delay. The refusal, if any.
std::optional<QString> walkFrames(GifBlocks& blocks, const BannerLimits& limits, Frames& frames) {
    int delay = 0;  // of the next frame, from its graphic control extension
    for (;;) {
        const int introducer = blocks.byte();
        if (introducer == 0x3B) {
            return std::nullopt;  // the trailer
        }
        if (introducer == 0x21) {
            if (!readExtension(blocks, delay)) {
                return kBroken;
            }
            continue;
        }
        if (introducer != 0x2C) {
            return kBroken;
        }
        const int left = blocks.word();
        const int top = blocks.word();
        const int frameWidth = blocks.word();
        const int frameHeight = blocks.word();
        const int framePacked = blocks.byte();
        if (left < 0 || top < 0 || frameWidth < 0 || frameHeight < 0 || framePacked < 0 ||
            !blocks.colourTable(framePacked) || !blocks.skip(1) || !blocks.skipSubBlocks()) {
            return kBroken;
        }
        if (tooLarge(limits, left + frameWidth, top + frameHeight)) {
            return QStringLiteral("a frame reaching %1 × %2 pixels")
                .arg(left + frameWidth)
                .arg(top + frameHeight);
        }
        ++frames.count;
        if (frames.count > limits.frames) {
            return QStringLiteral("more than %1 frames").arg(limits.frames);
        }
        frames.shortestDelay =
            frames.shortestDelay < 0 ? delay : std::min(frames.shortestDelay, delay);
        delay = 0;
    }
}

}  // namespace

QString bannerRefusal(const QByteArray& gif, const BannerLimits& limits) {
    if (gif.size() > limits.bytes) {
        return QStringLiteral("%1 bytes, more than %2").arg(gif.size()).arg(limits.bytes);
    }
    GifBlocks blocks(gif);
    if (!(blocks.startsWith("GIF87a") || blocks.startsWith("GIF89a")) || !blocks.skip(6)) {
        return QStringLiteral("not a GIF picture");
    }
    const int width = blocks.word();
    const int height = blocks.word();
    const int packed = blocks.byte();
    if (height < 0 || packed < 0 || !blocks.skip(2) || !blocks.colourTable(packed)) {
        return kBroken;
    }
    if (tooLarge(limits, width, height)) {
        return QStringLiteral("%1 × %2 pixels, larger than %3 × %4")
            .arg(width)
            .arg(height)
            .arg(limits.picture.width())
            .arg(limits.picture.height());
    }
    Frames frames;
    if (const std::optional<QString> refusal = walkFrames(blocks, limits, frames)) {
        return *refusal;
    }
    if (frames.count == 0) {
        return kBroken;
    }
    const qint64 decoded = qint64(frames.count) * width * height * 4;
    if (decoded > limits.decodedBytes) {
        return QStringLiteral("%1 frames that decode to %2 bytes, more than %3")
            .arg(frames.count)
            .arg(decoded)
            .arg(limits.decodedBytes);
    }
    if (frames.count > 1 && frames.shortestDelay < limits.shortestDelay) {
        return QStringLiteral("frames shown for %1 ms, shorter than %2 ms")
            .arg(frames.shortestDelay * 10)
            .arg(limits.shortestDelay * 10);
    }
    return {};
}
