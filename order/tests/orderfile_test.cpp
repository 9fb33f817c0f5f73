/*
 * Tests reading and writing the order file through parseOrderFile and serializeOrderFile. Read
 * cases turn raw bytes into text with describe() and compare it with the expected table or error
 * message. Limit tests probe the longest line and the most fields accepted. Write tests check the
 * exact bytes produced, that a row read unchanged keeps its original line, and that values survive
 * a save and a reread.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "order/orderfile.h"
#include "platform/testing/testfiles.h"
#include "platform/windows1251.h"

using namespace order;

namespace {

// The UTF-8 byte-order mark; a file without it is read as windows-1251, as the case without a mark
// shows.
const QByteArray kBom("\xEF\xBB\xBF");

// The table as text: the header, then one line per row with the eight fields
// separated by "|" (empty integers as nothing).
QString describe(const OrderFileContents& contents) {
    // The header is shown as the file wrote it, but the fields follow kAllFields, so a file with
    // Count before File still shows the path first.
    QStringList lines{contents.layout.header};
    for (const StoredRow& stored : contents.rows) {
        QStringList fields;
        for (const Field field : kAllFields) {
            fields << stored.row.text(field);
        }
        lines << fields.join(u'|');
    }
    return lines.join(u'\n');
}

QByteArray utf8(const char* text) {
    return kBom + QByteArray(text);
}

}  // namespace

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QString expected;  // describe() of the result, or the error message
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadOrderFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadOrderFile, GivesRowsOrError) {
    const ReadCase& c = GetParam();
    // A Result is true with the contents, or false with an error text that the comparison shows
    // after "ERROR ".
    const platform::Result<OrderFileContents> contents = parseOrderFile(c.bytes);
    const QString actual =
        contents ? describe(*contents) : QStringLiteral("ERROR ") + contents.error();
    EXPECT_EQ(actual.toStdString(), c.expected.toStdString());
}

// An empty file and one holding only the mark both give this header and no rows.
const QString kStd = QStringLiteral("File;Count;Format;Param;Paper;Size;Width;Height");

// Missing header names are appended in standard order after those found, and names are matched
// after trimming and cutting at a colon while the header keeps its text. In the trimming case
// "Подготовленный!" is cut to its first 14 characters and "Глянцевая бумага" to 10, keeping the
// space. " 12 " becomes 12, while "abc", "1.5" and 99999999999 leave their fields empty. Garbage
// without a separator is taken whole as one header name, decoded as windows-1251.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOrderFile,
    ::testing::Values(
        ReadCase{"empty file", QByteArray(), kStd}, ReadCase{"only a byte-order mark", kBom, kStd},
        ReadCase{"utf8 row",
                 utf8("File;Count;Format;Param;Paper;Size;Width;Height\r\n"
                      "C:\\Фото\\IMG_0001.JPG;1;10x15;С полями;Матовая;2345678;3000;2000\r\n"),
                 kStd + QStringLiteral("\nC:\\Фото\\IMG_0001.JPG|1|10x15|С полями|Матовая|"
                                       "2345678|3000|2000")},
        ReadCase{"windows-1251 without a mark",
                 QByteArray("File;Param\r\nC:\\") +
                     platform::toWindows1251(QStringLiteral("Фото;Подготовленный\r\n")),
                 QStringLiteral("File;Param;Count;Format;Paper;Size;Width;Height\n"
                                "C:\\Фото|||Подготовленный||||")},
        ReadCase{"header in another order and case, missing names appended",
                 utf8("Count;File\r\n2;C:\\x.jpg\r\n"),
                 QStringLiteral("Count;File;Format;Param;Paper;Size;Width;Height\n"
                                "C:\\x.jpg|2||||||")},
        ReadCase{"header names trimmed and cut at a colon",
                 utf8(" FILE:String ;\tcount:Integer\t\r\nx.jpg;3\r\n"),
                 QStringLiteral(" FILE:String ;\tcount:Integer\t;Format;Param;Paper;Size;Width;"
                                "Height\nx.jpg|3||||||")},
        ReadCase{"quoted path with separator and doubled quote",
                 utf8("File;Count\r\n\"C:\\a;b \"\"c\"\".jpg\";4\r\n"),
                 QStringLiteral("File;Count;Format;Param;Paper;Size;Width;Height\n"
                                "C:\\a;b \"c\".jpg|4||||||")},
        ReadCase{"line break inside quotes belongs to the line",
                 utf8("File;Count\r\n\"a\r\nb\";5\r\n"),
                 QStringLiteral("File;Count;Format;Param;Paper;Size;Width;Height\n"
                                "a\r\nb|5||||||")},
        ReadCase{"CR alone and LF alone end lines, empty lines skipped",
                 utf8("File;Count\r\r\na;1\rb;2\n\n\nc;3"),
                 QStringLiteral("File;Count;Format;Param;Paper;Size;Width;Height\n"
                                "a|1||||||\nb|2||||||\nc|3||||||")},
        ReadCase{"values trimmed, non-numbers empty, texts cut to width, a format held whole",
                 utf8("File;Count;Format;Size;Width;Height;Param;Paper\r\n"
                      " x.jpg \t;abc;  Полароид 10x10 ; 12 ;1.5;99999999999;Подготовленный!;"
                      "Глянцевая бумага\r\n"),
                 QStringLiteral("File;Count;Format;Size;Width;Height;Param;Paper\n"
                                "x.jpg||Полароид 10x10|Подготовленный|Глянцевая |12||")},
        ReadCase{"fewer fields empty, extra fields ignored",
                 utf8("File;Count;Format\r\na.jpg\r\nb.jpg;2;9x13;x;y;z\r\n"),
                 QStringLiteral("File;Count;Format;Param;Paper;Size;Width;Height\n"
                                "a.jpg|||||||\nb.jpg|2|9x13|||||")},
        ReadCase{"quotes kept around an integer make it no number",
                 utf8("File;Count\r\na;\"7\"\r\n"),
                 QStringLiteral("File;Count;Format;Param;Paper;Size;Width;Height\na|||||||")},
        ReadCase{"unknown header name", utf8("File;Name\r\n"),
                 QStringLiteral("ERROR ProcessCsvHeaderRow: Field Name found in file, but not "
                                "in field definitions")},
        ReadCase{"empty header name", utf8("File;;Count\r\n"),
                 QStringLiteral("ERROR Error processing first line of CSV file")},
        ReadCase{"header of only a line break", QByteArray("\r\n"),
                 QStringLiteral("ERROR Error processing first line of CSV file")},
        ReadCase{"binary garbage", QByteArray("\x00\x01\xFF\xFE garbage\x7F", 13),
                 QStringLiteral("ERROR ProcessCsvHeaderRow: Field ") +
                     platform::fromWindows1251(QByteArray("\x00\x01\xFF\xFE garbage\x7F", 13)) +
                     QStringLiteral(" found in file, but not in field definitions")}));

TEST(ReadOrderFileLimits, LineOfMaximumLengthIsRead) {
    // kMaxLineLength − 2 path characters plus ";1" make a line of exactly kMaxLineLength
    // characters, which must still be read.
    const QByteArray path(kMaxLineLength - 2, 'p');
    const auto contents = parseOrderFile(utf8("File;Count\r\n") + path + ";1\r\n");
    ASSERT_TRUE(contents) << contents.error().toStdString();
    EXPECT_EQ(contents->rows.at(0).row.file.size(), kMaxLineLength - 2);
}

TEST(ReadOrderFileLimits, LongerLineFailsWithItsStart) {
    // 40 digits plus kMaxLineLength − 39 letters give kMaxLineLength + 1 characters; the error
    // quotes the first 40 and adds "...".
    const QByteArray line =
        "0123456789012345678901234567890123456789" + QByteArray(kMaxLineLength - 40 + 1, 'x');
    const auto contents = parseOrderFile(utf8("File\r\n") + line + "\r\n");
    EXPECT_FALSE(contents);
    EXPECT_EQ(contents.error().toStdString(),
              "CSV string is too long: 0123456789012345678901234567890123456789...");
}

TEST(ReadOrderFileLimits, TooManyFieldsFail) {
    QByteArray ok("File");
    // "File" and kMaxFieldsPerLine − 1 separators make exactly kMaxFieldsPerLine fields; one more
    // separator goes past the limit.
    ok += QByteArray(kMaxFieldsPerLine - 1, ';');
    const auto most = parseOrderFile(utf8("File\r\n") + ok + "\r\n");
    EXPECT_TRUE(most) << most.error().toStdString();
    const auto tooMany = parseOrderFile(utf8("File\r\n") + ok + ";\r\n");
    EXPECT_FALSE(tooMany);
    EXPECT_TRUE(tooMany.error().startsWith(QStringLiteral("CSV line has more than 120 fields")));
}

TEST(ReadOrderFileLimits, HostileInputEndsInAnError) {
    // A quote that never closes swallows the rest of the file into one line.
    const std::pair<QByteArray, const char*> cases[] = {
        {utf8("File\r\n\"") + QByteArray(20000, 'a'), "CSV string is too long"},
        {QByteArray(10 * 1024 * 1024, 'A'), "CSV string is too long"},
        {utf8("File\r\n") + QByteArray(10000, ';'), "CSV line has more than"},
    };
    // The 10 MB run has no line break, so even the header line is too long; the 10000 separators
    // on one line pass the field limit before any length limit.
    for (const auto& [bytes, start] : cases) {
        const auto contents = parseOrderFile(bytes);
        EXPECT_FALSE(contents) << start;
        EXPECT_TRUE(contents.error().startsWith(QLatin1String(start))) << start;
    }
}

TEST(WriteOrderFile, StandardLayoutWithQuotingOnlyWhereNeeded) {
    OrderRow plain{QStringLiteral("C:\\Фото\\IMG_0001.JPG"),
                   1,
                   QStringLiteral("10x15"),
                   QStringLiteral("С полями"),
                   QStringLiteral("Матовая"),
                   2345678,
                   3000,
                   2000};
    OrderRow odd{QStringLiteral("/a;b/\"q\".jpg"),
                 std::nullopt,
                 QString(),
                 QStringLiteral("Подготовленный"),
                 QString(),
                 -5,
                 std::nullopt,
                 0};
    const QByteArray bytes = serializeOrderFile(OrderFileLayout::standard(),
                                                {{plain, std::nullopt}, {odd, std::nullopt}});
    // Only the odd path is quoted, since it holds the separator and quotes, and its quotes are
    // doubled. Empty integers write nothing, while −5 and 0 are written as numbers. Lines end in
    // CR LF after a leading mark.
    EXPECT_EQ(bytes.toStdString(),
              (kBom + QStringLiteral("File;Count;Format;Param;Paper;Size;Width;Height\r\n"
                                     "C:\\Фото\\IMG_0001.JPG;1;10x15;С полями;Матовая;2345678;"
                                     "3000;2000\r\n"
                                     "\"/a;b/\"\"q\"\".jpg\";;;Подготовленный;;-5;;0\r\n")
                          .toUtf8())
                  .toStdString());
}

TEST(WriteOrderFile, UnchangedRowsKeepTheirLineChangedRowsFollowTheHeader) {
    // Row 0 carries an extra field, which shows that an unchanged row is written back from
    // lineAsRead exactly as it was read.
    auto contents = parseOrderFile(utf8("Count;File\r\n2;C:\\x.jpg;extra\r\n3;C:\\y.jpg\r\n"));
    ASSERT_TRUE(contents);
    contents->rows[1].row.count = 4;
    // Clearing lineAsRead makes the row be rebuilt in the file's column order, Count then File,
    // with empty fields for the appended names.
    contents->rows[1].lineAsRead.reset();
    EXPECT_EQ(serializeOrderFile(contents->layout, contents->rows).toStdString(),
              utf8("Count;File;Format;Param;Paper;Size;Width;Height\r\n"
                   "2;C:\\x.jpg;extra\r\n"
                   "4;C:\\y.jpg;;;;;;\r\n")
                  .toStdString());
}

TEST(WriteOrderFile, ValuesSurviveASaveAndReload) {
    const QString longPath =
        QStringLiteral("/photos/") + QString(300, u'д') + QStringLiteral(".jpg");
    std::vector<StoredRow> rows;
    for (const QString& path : {QStringLiteral("/фото/é/日本.jpg"), longPath,
                                QStringLiteral(" /lead.jpg"), QStringLiteral("/trail.jpg\t"),
                                QStringLiteral("/a\"b;c\\d.jpg"), QStringLiteral("C:\\x\\y.JPG")}) {
        // The leading blank, trailing tab, separator, quote and backslash must come back even
        // though reading trims values and splits at ";"; the 300-letter name gives a long field.
        rows.push_back({OrderRow{path, 3, QStringLiteral("30x45"), QStringLiteral("Подготовленный"),
                                 QStringLiteral("Глянцевая"), 1, 2, 3},
                        std::nullopt});
    }
    const auto reread = parseOrderFile(serializeOrderFile(OrderFileLayout::standard(), rows));
    ASSERT_TRUE(reread) << reread.error().toStdString();
    ASSERT_EQ(reread->rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(reread->rows[i].row, rows[i].row) << i;
    }
}

// Inputs the fuzzer found, kept as files under tests/data: whatever a file held, the
// table read from it reads back the same after a save that writes every row anew.
TEST(WriteOrderFile, FuzzFindingsReadBackAfterASave) {
    for (const char* name : {"fuzz-blank-ends.csv"}) {
        QFile file(testing_support::testData("order", name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const auto contents = parseOrderFile(file.readAll());
        ASSERT_TRUE(contents) << name << ": " << contents.error().toStdString();
        std::vector<StoredRow> rows;
        for (const StoredRow& stored : contents->rows) {
            // An empty lineAsRead forces every row to be written anew instead of being copied from
            // the file.
            rows.push_back({stored.row, std::nullopt});
        }
        const auto again = parseOrderFile(serializeOrderFile(contents->layout, rows));
        ASSERT_TRUE(again) << name;
        ASSERT_EQ(again->rows.size(), rows.size()) << name;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(again->rows[i].row, rows[i].row) << name << " row " << i;
        }
    }
}
