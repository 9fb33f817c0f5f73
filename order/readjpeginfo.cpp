/*
 * Turns a file name into a photo's pixel size and a 32-bit size field, or into nothing, or into a
 * FileOpenError. Each entry point opens the file once as a RegularFile and throws before reading
 * anything if the open failed. It then lets the JPEG marker walk read through a FileSource that
 * borrows the open file. When no frame is found, ReadPhotoInfo sniffs the first 64 bytes for
 * another picture kind and reads that kind's header by name.
 */
#include "order/readjpeginfo.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <limits>

#include "images/pictureheader.h"
#include "order/jpegprobe.h"
#include "order/log.h"
#include "platform/regularfile.h"

namespace order {

namespace {

// Adapts the open RegularFile to the ByteSource the walk reads through; it holds only a reference,
// so it must not outlive the file, which is why it lives inside jpegInfo alone.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const platform::RegularFile& file) : file_(file) {}
    int64_t readAt(int64_t offset, uint8_t* buffer, int64_t count) override {
        return file_.readAt(offset, reinterpret_cast<char*>(buffer), count);
    }
    int64_t nextData(int64_t offset) override { return file_.nextData(offset); }

private:
    const platform::RegularFile& file_;
};

// Opened non-blocking (see RegularFile), so that a pipe named like a photo cannot stall
// the open.
void refuseUnopened(const platform::RegularFile& file, const QString& FileName) {
    if (!file.isOpen()) {
        // The throw comes before any byte is read, so both callers raise the error instead of
        // answering nothing for a file they could not open.
        throw FileOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorText()));
    }
}

// The low 32 bits of the file's length.
qint32 sizeField(const platform::RegularFile& file) {
    // Example: a length of 4 GiB plus 10 bytes gives 10, while exactly 4 GiB gives 0, which both
    // callers refuse like an empty file.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(file.size())));
}

std::optional<JpegInfo> jpegInfo(const platform::RegularFile& file) {
    FileSource source(file);
    JpegHeader header;
    // isRegular is tested first so that a folder, pipe or device is never handed to the walk.
    if (!file.isRegular() || !walkJpegHeader(source, file.size(), header) || sizeField(file) == 0) {
        return std::nullopt;
    }
    return JpegInfo{header.width, header.height, sizeField(file)};
}

}  // namespace

std::optional<JpegInfo> ReadJpegInfo(const QString& FileName) {
    const platform::RegularFile file(FileName);
    refuseUnopened(file, FileName);
    return jpegInfo(file);
}

std::optional<JpegInfo> ReadPhotoInfo(const QString& FileName) {
    const platform::RegularFile file(FileName);
    refuseUnopened(file, FileName);
    if (std::optional<JpegInfo> jpeg = jpegInfo(file)) {
        return jpeg;
    }
    // An empty answer from jpegInfo may come from the walk alone, so these tests are repeated
    // before the fallback reads.
    if (!file.isRegular() || sizeField(file) == 0) {
        return std::nullopt;
    }
    char head[64] = {};
    const int64_t read = file.readAt(0, head, sizeof head);
    if (read <= 0 || !images::pictureKindOf(QByteArrayView(head, read))) {
        return std::nullopt;
    }
    // This opens the file a second time, by its name.
    const std::optional<images::PictureHeader> picture = images::readPictureHeader(FileName);
    if (!picture) {
        return std::nullopt;
    }
    // The row keeps a JPEG frame's 16-bit sizes.
    constexpr int kLargest = std::numeric_limits<quint16>::max();
    if (picture->width > kLargest || picture->height > kLargest) {
        qCWarning(lcOrder) << FileName << "is wider or taller than a row can say:" << picture->width
                           << "x" << picture->height;
        return std::nullopt;
    }
    return JpegInfo{static_cast<quint16>(picture->width), static_cast<quint16>(picture->height),
                    sizeField(file)};
}

}  // namespace order
