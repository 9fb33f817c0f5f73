/*
 * Decodes JPEG photos and encodes prints by calling libjpeg directly. A JpegPhoto reads the header
 * in its constructor, refusing the file early when decoding would need too much memory; decode()
 * is then called once, optionally converting rows to sRGB on another thread as they come. libjpeg
 * reports errors by jumping back to the setjmp in small wrappers, each returning false, after
 * which failure() or the truncation flag chooses the PrepareError. encodeJpeg drives a compressor
 * from libvips's strip-by-strip sink.
 */
#include "images/jpegcodec.h"

#include <vips/vips8>

#include <QFile>
#include <QFuture>
#include <cstring>
#include <vector>

#include "images/colour.h"
#include "images/log.h"
#include "images/prepareerror.h"
#include "platform/background.h"
#include "platform/watchedcount.h"

namespace images {

namespace {

// Converts the rows as they are decoded (decoded counts them), until the decoder has
// ended.
void convertBehind(platform::WatchedCount& decoded, const SrgbTransform& colour,
                   unsigned char* pixels, size_t width) {
    // done counts rows already converted; rows are contiguous, width * 3 bytes each. With done 8
    // and a count of 12, rows 8 to 11 (4 * width pixels) are converted from byte 8 * width * 3.
    int64_t done = 0;
    for (;;) {
        const platform::WatchedCount::Seen now = decoded.waitPast(done);
        // New rows are handled before the end is checked, so rows published just before the end
        // are still converted.
        if (now.count > done) {
            colour.apply(pixels + static_cast<size_t>(done) * width * 3,
                         static_cast<size_t>(now.count - done) * width);
            done = now.count;
        } else if (now.ended) {
            return;
        }
    }
}

// The parts that may jump back hold no objects with destructors.
bool readHeader(jpeg_decompress_struct& info, jpeg::Errors& errors, std::FILE* file) {
    // longjmp skips destructors, which is why these wrappers hold only plain values; a nonzero
    // return means libjpeg failed.
    if (setjmp(errors.back) != 0) {
        return false;
    }
    jpeg_stdio_src(&info, file);
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
}

bool startDecode(jpeg_decompress_struct& info, jpeg::Errors& errors, int scale) {
    if (setjmp(errors.back) != 0) {
        return false;
    }
    // libjpeg decodes at scale_num/8, rounding sizes up; asking for RGB output also expands a grey
    // picture into three equal bands.
    info.scale_num = static_cast<unsigned int>(scale);
    info.scale_denom = 8;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    return true;
}

bool readRows(jpeg_decompress_struct& info, jpeg::Errors& errors, unsigned char* pixels,
              platform::WatchedCount* decoded) {
    if (setjmp(errors.back) != 0) {
        return false;
    }
    const size_t stride = static_cast<size_t>(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
        // Up to four rows per call; libjpeg may give fewer, and the next pass starts from
        // output_scanline, so a short read is picked up again.
        JSAMPROW rows[4];
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(4, info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = pixels + (first + i) * stride;
        }
        jpeg_read_scanlines(&info, rows, count);
        if (decoded != nullptr) {
            // The count is published only after the rows are written, so the converter never
            // touches a row still being decoded.
            decoded->set(info.output_scanline);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

int decodeScale(int width, int height, int neededWidth, int neededHeight) {
    for (int scale = 1; scale < 8; ++scale) {
        // libjpeg rounds a scaled size up.
        const long long w = (static_cast<long long>(width) * scale + 7) / 8;
        const long long h = (static_cast<long long>(height) * scale + 7) / 8;
        if (w >= neededWidth && h >= neededHeight) {
            return scale;
        }
    }
    return 8;
}

JpegPhoto::JpegPhoto(const QString& path)
    : path_(path), file_(std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose) {
    if (!file_) {
        throw PrepareError(QStringLiteral("файл не удалось открыть"));
    }
    // Set before the header is read, since that is when libjpeg goes through the segments the
    // profile is taken from.
    d_.keepIcc = true;
    if (!readHeader(info_, errors_, file_.get())) {
        throw failure();
    }
    // Checked before any decoding, so a photo that is too large costs only its header.
    if (jpeg::coefficientBytes(info_) > jpeg::kMaxDecodeMemory) {
        throw PrepareError(QStringLiteral("для разбора снимка нужно больше %1 МБ памяти")
                               .arg(jpeg::kMaxDecodeMemory / (1024 * 1024)));
    }
}

bool JpegPhoto::progressive() const {
    return info_.progressive_mode != 0;
}

void JpegPhoto::refuseManyScans() const {
    // libvips decodes on its own, without the scan limit: the scans are counted by
    // their markers, which cannot occur inside the coded data (every 0xFF byte there
    // is followed by 0 or a restart marker).
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PrepareError(QStringLiteral("файл не удалось открыть"));
    }
    // A scan begins with the SOS marker, 0xFF 0xDA. afterFF carries over from one chunk to the
    // next, so a marker split across chunks still counts.
    int scans = 0;
    bool afterFF = false;
    QByteArray chunk;
    while (!(chunk = file.read(64 * 1024)).isEmpty()) {
        for (const char c : chunk) {
            const auto byte = static_cast<unsigned char>(c);
            if (afterFF && byte == 0xDA && ++scans > jpeg::kMaxScans) {
                throw PrepareError(QStringLiteral("в снимке слишком много проходов (сканов)"));
            }
            afterFF = byte == 0xFF;
        }
    }
}

Channels JpegPhoto::channels() const {
    // CMYK and YCCK both report Cmyk, since neither decodes to RGB here.
    if (!decodesToRgb()) {
        return Channels::Cmyk;
    }
    return info_.jpeg_color_space == JCS_GRAYSCALE ? Channels::Grey : Channels::Rgb;
}

QByteArray JpegPhoto::iccProfile() const {
    if (d_.iccTooLarge) {
        qCWarning(lcImages) << path_ << ": its colour profile is too large and is ignored";
        return {};
    }
    // Each piece: "ICC_PROFILE", 0, its number from 1, how many there are, the bytes.
    static const QByteArray kTag("ICC_PROFILE\0", 12);
    // pieces is indexed by sequence number minus one and sized by the total the first ICC segment
    // gives; a photo without one yields an empty profile and no log line.
    std::vector<const std::vector<unsigned char>*> pieces;
    int count = 0;
    for (const std::vector<unsigned char>& segment : d_.iccSegments) {
        // 14 bytes is the smallest possible piece: 12 for the tag, then the number and the total.
        if (segment.size() < 14 || std::memcmp(segment.data(), kTag.constData(), 12) != 0) {
            continue;  // another APP2
        }
        const int number = segment[12];
        if (count == 0) {
            count = segment[13];
            pieces.assign(static_cast<size_t>(count), nullptr);
        }
        // Rejected are a total that differs between pieces, a number outside 1 to the total, and a
        // repeat. A first total of 0 leaves pieces empty, so every number exceeds it and the
        // profile is called damaged.
        if (segment[13] != count || number < 1 || number > count ||
            pieces[static_cast<size_t>(number - 1)] != nullptr) {
            qCWarning(lcImages) << path_ << ": its colour profile is damaged and ignored";
            return {};
        }
        pieces[static_cast<size_t>(number - 1)] = &segment;
    }
    QByteArray profile;
    // Joined in number order, not file order, without each piece's 14-byte header; with a total of
    // 3 and only pieces 1 and 3, the empty second slot makes it incomplete.
    for (const std::vector<unsigned char>* piece : pieces) {
        if (piece == nullptr) {
            qCWarning(lcImages) << path_ << ": its colour profile is incomplete and ignored";
            return {};
        }
        profile.append(reinterpret_cast<const char*>(piece->data()) + 14,
                       static_cast<qsizetype>(piece->size() - 14));
    }
    return profile;
}

bool JpegPhoto::decodesToRgb() const {
    return info_.jpeg_color_space == JCS_YCbCr || info_.jpeg_color_space == JCS_RGB ||
           info_.jpeg_color_space == JCS_GRAYSCALE;
}

JpegPhoto::Pixels JpegPhoto::decode(int scale, const SrgbTransform* colour) {
    Pixels pixels;
    // A failed start skips straight to the error below.
    if (startDecode(info_, errors_, scale)) {
        pixels.width = static_cast<int>(info_.output_width);
        pixels.height = static_cast<int>(info_.output_height);
        pixels.size = static_cast<size_t>(pixels.width) * pixels.height * 3;
        pixels.rgb = platform::allocateBigBuffer(pixels.size);
        if (!pixels.rgb) {
            throw PrepareError(QStringLiteral("не хватает памяти для снимка"));
        }
        // The conversion follows the decoder on another core, so that it costs the
        // print next to nothing.
        platform::WatchedCount decoded;
        QFuture<void> converting;
        if (colour != nullptr) {
            // The worker captures decoded and pixels by reference; this is sound only because it
            // is waited for before decode() returns.
            converting = platform::runComputation([&decoded, colour, &pixels] {
                convertBehind(decoded, *colour, pixels.rgb.get(),
                              static_cast<size_t>(pixels.width));
            });
        }
        const bool read =
            readRows(info_, errors_, pixels.rgb.get(), colour != nullptr ? &decoded : nullptr);
        // end() is signalled even when reading failed, otherwise the converter would wait for rows
        // that never come.
        if (colour != nullptr) {
            decoded.end();
            converting.waitForFinished();
        }
        // A truncated file can still report every row read, so the truncation flag is checked as
        // well.
        if (read && !errors_.truncated) {
            return pixels;
        }
    }
    if (errors_.truncated) {
        throw PrepareError(QStringLiteral("файл снимка обрезан: в нём нет конца изображения"));
    }
    throw failure();
}

// A refusal carries a message made by these limits, in UTF-8; any other failure is libjpeg's own
// text in the local 8-bit encoding, passed to damagedPhoto.
PrepareError JpegPhoto::failure() const {
    if (errors_.refused) {
        return PrepareError(QString::fromUtf8(errors_.message));
    }
    return damagedPhoto(path_, QString::fromLocal8Bit(errors_.message));
}

namespace {

bool startEncode(jpeg::Compressor& e, int width, int height, int quality) {
    if (setjmp(e.errors.back) != 0) {
        return false;
    }
    e.info.image_width = static_cast<JDIMENSION>(width);
    e.info.image_height = static_cast<JDIMENSION>(height);
    e.info.input_components = 3;
    e.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e.info);
    // TRUE keeps the quantisation tables within baseline limits at any quality.
    jpeg_set_quality(&e.info, quality, TRUE);
    jpeg_start_compress(&e.info, TRUE);
    return true;
}

// Called by libvips with the image's strips in order, one at a time.
int writeStrip(VipsRegion* region, VipsRect* area, void* a) {
    auto* e = static_cast<jpeg::Compressor*>(a);
    if (setjmp(e->errors.back) != 0) {
        return -1;
    }
    for (int y = area->top; y < VIPS_RECT_BOTTOM(area); ++y) {
        JSAMPROW row = VIPS_REGION_ADDR(region, area->left, y);
        jpeg_write_scanlines(&e->info, &row, 1);
    }
    return 0;
}

bool finishEncode(jpeg::Compressor& e) {
    if (setjmp(e.errors.back) != 0) {
        return false;
    }
    jpeg_finish_compress(&e.info);
    return true;
}

}  // namespace

QByteArray encodeJpeg(const vips::VImage& rgb, int quality) {
    // The compressor is told of three 8-bit components, so anything else is refused before
    // encoding.
    if (rgb.bands() != 3 || rgb.format() != VIPS_FORMAT_UCHAR) {
        throw PrepareError(QStringLiteral("the print is not an 8-bit RGB picture"));
    }
    jpeg::Compressor e;
    if (!startEncode(e, rgb.width(), rgb.height(), quality) ||
        vips_sink_disc(rgb.get_image(), writeStrip, &e) != 0 || !finishEncode(e)) {
        // libjpeg's message is preferred when there is one, else libvips's error text; the libvips
        // buffer is cleared either way, so its text does not reappear in a later error.
        const QString vipsError = QString::fromUtf8(vips_error_buffer()).trimmed();
        vips_error_clear();
        throw PrepareError(QStringLiteral("the print could not be made: %1")
                               .arg(e.errors.message[0] != '\0'
                                        ? QString::fromLocal8Bit(e.errors.message)
                                        : vipsError));
    }
    return e.destination.bytes();
}

}  // namespace images
