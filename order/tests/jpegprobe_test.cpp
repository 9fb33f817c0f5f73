/*
 * Tests the JPEG marker walk and ReadJpegInfo. Table cases feed hand-built bytes through an
 * in-memory source and state whether the walk accepts them and which size it reports. A corpus of
 * real files checks accepted sizes against libjpeg's. File tests cover the size field, the refusal
 * of pipes, devices, folders and a sparse file, and the error for files that cannot be opened. A
 * seeded random run compares the walk with a byte-by-byte reference walk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "order/jpegprobe.h"
#include "order/readjpeginfo.h"
#include "order/tests/referencewalk.h"
#include "platform/jpeg/jpegcoder.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/testfiles.h"
#include "platform/testing/userfolders.h"

using namespace order;
using testing_support::frame;
using testing_support::jpegHeaderFile;
using testing_support::segment;

namespace {

const QByteArray kSoi("\xFF\xD8", 2);
const QByteArray kApp0 =
    segment(0xE0, QByteArray("JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
// The 300 filler bytes give the walk a longer segment to get past before the frame.
const QByteArray kApp1 = segment(0xE1, QByteArray("Exif\x00\x00", 6) + QByteArray(300, 'x'));
// Sixteen filler bytes and an end marker follow each frame, which is enough to meet the rule on
// bytes after a frame (see kAfterSofLength).
const QByteArray kTail = QByteArray(16, '\x11') + QByteArray("\xFF\xD9", 2);

// Serves a QByteArray as a ByteSource and counts readAt calls, so that a test can bound how often
// the walk reads.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    int64_t readAt(int64_t offset, uint8_t* buffer, int64_t count) override {
        ++reads;
        // An offset outside the data reads nothing instead of failing, and a read near the end
        // returns fewer bytes than asked.
        if (offset < 0 || offset >= bytes_.size()) {
            return 0;
        }
        const int64_t n = std::min<int64_t>(count, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.constData() + offset, static_cast<size_t>(n));
        return n;
    }
    int reads = 0;

private:
    QByteArray bytes_;
};

}  // namespace

struct ProbeCase {
    const char* name;
    QByteArray bytes;
    bool accepted;
    int width;
    int height;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegWalk : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(JpegWalk, FindsTheFrameHeader) {
    const ProbeCase& c = GetParam();
    MemorySource source(c.bytes);
    JpegHeader header;
    EXPECT_EQ(walkJpegHeader(source, c.bytes.size(), header), c.accepted);
    // Sizes are checked only on acceptance, since a refused walk leaves its own values in the
    // header (see NothingFoundLeavesOneByOne).
    if (c.accepted) {
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
    }
}

// SOF0 with three components has length 17: the frame must be followed by at least
// 17 + 4 bytes counted from the end of its length field.
const QByteArray kSof0 = frame(0xC0, 480, 640);
// Worked: kSof0 brings 15 bytes after its length field, so the "exactly" case adds 21 − 15 = 6
// zero bytes and is accepted, while 5 zero bytes, 20 in all, are refused.
const int kAfterSofLength = 17 - 2;  // payload bytes of kSof0

// Several cases that look damaged are accepted: the walk needs no start pair first, gets past fill
// bytes, garbage and segment lengths of 0 or 1, and takes the first SOF0, SOF1 or SOF2 frame.
// SOF3, SOF5 and SOF9 frames, a width or height of 1, and a length running past the end are
// refused; a height of 0 passes. frame() takes the height before the width, so frame(0xC0, 480,
// 640) is 640 wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegWalk,
    ::testing::Values(
        ProbeCase{"APP0 and APP1 before SOF0", kSoi + kApp0 + kApp1 + kSof0 + kTail, true, 640,
                  480},
        ProbeCase{"extended SOF1 accepted", kSoi + frame(0xC1, 100, 200) + kTail, true, 200, 100},
        ProbeCase{"progressive SOF2 accepted", kSoi + kApp0 + frame(0xC2, 3000, 4000) + kTail, true,
                  4000, 3000},
        ProbeCase{"lossless SOF3 refused", kSoi + frame(0xC3, 100, 200) + kTail, false, 0, 0},
        ProbeCase{"hierarchical SOF5 refused", kSoi + frame(0xC5, 100, 200) + kTail, false, 0, 0},
        ProbeCase{"arithmetic SOF9 refused", kSoi + frame(0xC9, 100, 200) + kTail, false, 0, 0},
        ProbeCase{"first SOF counts", kSoi + frame(0xC0, 10, 20) + frame(0xC0, 30, 40) + kTail,
                  true, 20, 10},
        ProbeCase{"width 1 refused", kSoi + frame(0xC0, 100, 1) + kTail, false, 0, 0},
        ProbeCase{"height 1 refused", kSoi + frame(0xC0, 1, 100) + kTail, false, 0, 0},
        ProbeCase{"height 0 accepted", kSoi + frame(0xC0, 0, 100) + kTail, true, 100, 0},
        ProbeCase{"largest sizes", kSoi + frame(0xC0, 65535, 65534) + kTail, true, 65534, 65535},
        ProbeCase{"fill bytes before markers",
                  kSoi + QByteArray(5, '\xFF') + kApp0 + QByteArray(3, '\xFF') + kSof0 + kTail,
                  true, 640, 480},
        ProbeCase{"garbage between segments", kSoi + kApp0 + "garbage\x00\xFF\x00" + kSof0 + kTail,
                  true, 640, 480},
        ProbeCase{"first pair not FF D8", "XY" + kApp0 + kSof0 + kTail, true, 640, 480},
        ProbeCase{"exactly length + 4 bytes after SOF0",
                  kSoi + kSof0 + QByteArray(17 + 4 - kAfterSofLength, '\0'), true, 640, 480},
        ProbeCase{"one byte fewer after SOF0",
                  kSoi + kSof0 + QByteArray(17 + 4 - kAfterSofLength - 1, '\0'), false, 0, 0},
        ProbeCase{"segment length 0", kSoi + QByteArray("\xFF\xE0\x00\x00", 4) + kSof0 + kTail,
                  true, 640, 480},
        ProbeCase{"segment length 1", kSoi + QByteArray("\xFF\xE0\x00\x01", 4) + kSof0 + kTail,
                  true, 640, 480},
        ProbeCase{"length past the end", kSoi + QByteArray("\xFF\xE0\xFF\xF0", 4) + kSof0 + kTail,
                  false, 0, 0},
        ProbeCase{"only 0xFF bytes", QByteArray(4096, '\xFF'), false, 0, 0},
        ProbeCase{"only zero bytes", QByteArray(10000, '\0'), false, 0, 0},
        ProbeCase{"marker in the last two bytes", kSoi + QByteArray(10, '\0') + "\xFF\xC0", false,
                  0, 0},
        ProbeCase{"4 bytes", kSoi + QByteArray("\xFF\xC0", 2), false, 0, 0},
        ProbeCase{"empty", QByteArray(), false, 0, 0}));

TEST(JpegWalk, NothingFoundLeavesOneByOne) {
    MemorySource source(QByteArray("\xFF\xD8\xFF\xC0", 4));
    // Starting from 7 by 7 shows that a failed walk writes 1 by 1 instead of leaving the header
    // alone.
    JpegHeader header{7, 7};
    EXPECT_FALSE(walkJpegHeader(source, 4, header));
    EXPECT_EQ(header.width, 1);
    EXPECT_EQ(header.height, 1);
}

TEST(JpegWalk, LargeSegmentsAreSkippedNotRead) {
    // A 1 MB APP1 segment before the frame costs two window reads, not a megabyte.
    const QByteArray bytes = kSoi + segment(0xE1, QByteArray(60000, 'e')) +
                             segment(0xE2, QByteArray(60000, 'i')) + kSof0 + kTail;
    MemorySource source(bytes);
    JpegHeader header;
    EXPECT_TRUE(walkJpegHeader(source, bytes.size(), header));
    // Each 60000-byte segment is passed by its length instead of being read through, so the walk
    // needs at most three reads of the source.
    EXPECT_LE(source.reads, 3);
}

namespace {

// The frame size as libjpeg reads it: an independent judge for the corpus.
bool libjpegSize(const QByteArray& bytes, int& width, int& height) {
    jpeg::Decompressor d;
    // When an error jumps back here, setjmp returns nonzero and the size counts as unreadable.
    if (setjmp(d.errors.back) != 0) {
        return false;
    }
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    // Reading the header alone fills image_width and image_height without decoding any pixels.
    jpeg_read_header(&d.info, TRUE);
    width = static_cast<int>(d.info.image_width);
    height = static_cast<int>(d.info.image_height);
    return true;
}

}  // namespace

struct CorpusCase {
    const char* file;
    bool accepted;
    bool libjpegReads = true;  // this build of libjpeg reads 8-bit samples only
};

void PrintTo(const CorpusCase& c, std::ostream* os) {
    *os << c.file;
}

class CorpusProbe : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusProbe, AcceptsWhatTheRuleAcceptsWithLibjpegsSize) {
    KORVELLA_NEED_CORPUS();
    const QString path = testing_support::corpusFile(GetParam().file);
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const std::optional<JpegInfo> info = ReadJpegInfo(path);
    EXPECT_EQ(info.has_value(), GetParam().accepted);
    if (info) {
        // Comparing the size field with the full length holds only while corpus files stay under 2
        // GiB.
        EXPECT_EQ(info->size, QFileInfo(path).size());
        // These bounds mirror the walk's rule: a width of 1 or a height of 1 is refused, while a
        // height of 0 is allowed.
        EXPECT_GT(info->width, 1);
        EXPECT_NE(info->height, 1);
        // Entries marked libjpegReads = false stop here, since libjpegSize cannot judge them.
        if (!GetParam().libjpegReads) {
            return;
        }
        int w = 0;
        int h = 0;
        ASSERT_TRUE(libjpegSize(testing_support::readFile(path), w, h));
        EXPECT_EQ(info->width, w);
        EXPECT_EQ(info->height, h);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusProbe,
    ::testing::Values(
        CorpusCase{"et-ExifTool.jpg", true}, CorpusCase{"gen-bomb-65500x65500.jpg", true},
        CorpusCase{"gen-testorig-arith-progressive.jpg", false},
        CorpusCase{"gen-testorig-cut-before-sof.jpg", false},
        CorpusCase{"gen-testorig-fill-ff.jpg", true},
        CorpusCase{"hand-hierarchical-dhp-sof1-sof5.jpg", true, false},
        CorpusCase{"jd-empty.jpg", false},
        CorpusCase{"jd-invalid-dimensions.jpg", true, false},  // height 0
        CorpusCase{"jd-jpeg_lossless_sel1.jpg", false}, CorpusCase{"jd-jpg-cmyk-1.jpg", true},
        CorpusCase{"jd-jpg-progressive.jpg", true},
        CorpusCase{"jd-missing-frame-image-1410.jpg", false},
        CorpusCase{"jd-missing-sos.jpg", false},  // ends before its length + 4
        CorpusCase{"ljt-monkey12.jpg", true, false}, CorpusCase{"ljt-testimgari.jpg", false},
        CorpusCase{"ljt-testorig.jpg", true}, CorpusCase{"ljt-testorig.png.jpg", false},
        CorpusCase{"pil-decompression_bomb.gif.jpg", false},
        CorpusCase{"pil-hopper_gray.jpg", true},
        CorpusCase{"pil-orientation_rectangle.jpg", false},  // height 1
        CorpusCase{"pil-sugarshack.mpo.jpg", true}, CorpusCase{"pil-truncated_jpeg.jpg", true},
        CorpusCase{"rec-Landscape_6.jpg", true}, CorpusCase{"Фото;1.JPEG", true}));

class ProbeFiles : public ::testing::Test {
protected:
    QString make(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        testing_support::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(ProbeFiles, SizeIsTheFileLengthAndShortFilesAreRefused) {
    const QByteArray bytes = jpegHeaderFile(640, 480);
    const std::optional<JpegInfo> info = ReadJpegInfo(make("a.jpg", bytes));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 640);
    EXPECT_EQ(info->height, 480);
    EXPECT_EQ(info->size, bytes.size());

    // Four bytes cannot hold a frame header, so the same file cut short is refused.
    EXPECT_FALSE(ReadJpegInfo(make("b.jpg", bytes.first(4))));
}

TEST_F(ProbeFiles, SpecialFilesAreRefusedWithoutWaiting) {
    const QString fifo = dir_.filePath("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO has no writer; an empty answer, with no FileOpenError, shows that it opened and was
    // refused as not a regular file.
    EXPECT_FALSE(ReadJpegInfo(fifo));  // no writer: must not block
    EXPECT_FALSE(ReadJpegInfo(QStringLiteral("/dev/zero")));
    EXPECT_FALSE(ReadJpegInfo(dir_.path()));
}

TEST_F(ProbeFiles, SparseFileOfTwoGigabytesEnds) {
    const QString path = dir_.filePath("sparse.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The grown file reads as 2 GiB of zeros, and the walk must finish on them with a refusal, as
    // in the "only zero bytes" case.
    ASSERT_TRUE(file.resize(qint64(2) * 1024 * 1024 * 1024));
    file.close();
    EXPECT_FALSE(ReadJpegInfo(path));
}

TEST_F(ProbeFiles, UnopenableFilesRaiseTheSystemsReason) {
    const QString loop = dir_.filePath("loop.jpg");
    // A link pointing at itself cannot be opened, so the message must carry the system's reason
    // after the quoted name.
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()),
              0);
    try {
        (void)ReadJpegInfo(loop);
        ADD_FAILURE() << "no error raised";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(
            e.text(),
            QStringLiteral("Cannot open file \"%1\". Too many levels of symbolic links").arg(loop));
    }
    // A missing file also throws instead of answering nothing.
    EXPECT_THROW((void)ReadJpegInfo(dir_.filePath("missing.jpg")), FileOpenError);
}

TEST(JpegWalk, AgreesWithTheByteByByteWalk) {
    // Files made mostly of the bytes that steer the walk, so that markers, fill bytes,
    // short lengths and frame headers turn up often.
    const char alphabet[] = {'\xFF', '\xFF', '\xFF', '\x00', '\x01', '\x02', '\x05', '\x11',
                             '\xC0', '\xC1', '\xC2', '\xC3', '\xD8', '\xE0', '\x7F', '\x30'};
    // The fixed seed makes a failure repeat, and the hex of the failing input is printed with it.
    QRandomGenerator random(1234);
    for (int n = 0; n < 20000; ++n) {
        // bounded(3, 80) gives lengths from 3 to 79.
        QByteArray bytes(static_cast<qsizetype>(random.bounded(3, 80)), '\0');
        for (char& b : bytes) {
            // 0xFF fills 3 of the 16 slots, so about one byte in five is a marker or a fill byte.
            b = alphabet[random.bounded(static_cast<int>(sizeof alphabet))];
        }
        int w = 0;
        int h = 0;
        const bool expected = order::reference::referenceWalk(
            reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), w, h);
        MemorySource source(bytes);
        JpegHeader header;
        ASSERT_EQ(walkJpegHeader(source, bytes.size(), header), expected)
            << bytes.toHex().constData();
        if (expected) {
            ASSERT_EQ(header.width, w) << bytes.toHex().constData();
            ASSERT_EQ(header.height, h) << bytes.toHex().constData();
        }
    }
}
