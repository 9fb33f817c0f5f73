/*
 * Runs the csv command in process and checks what it prints and saves for small CSV files written
 * on the spot. The checks cover the printed table with its escapes, a load failure, saving, usage
 * errors, and pricing with --total from a catalogue put into the settings store.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "formats/storekeys.h"
#include "platform/settingsstore.h"
#include "platform/testing/userfolders.h"
#include "tools/csvcommand.h"
#include "tools/tests/commandrun.h"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

CommandRun runCsv(const QStringList& args) {
    return runCommand(tool::runCsvCommand, args);
}

}  // namespace

// The file starts with a UTF-8 byte order mark and has only two columns. The output still has all
// eight column names, and each row prints File first. A tab and CR LF inside a quoted name come
// out as \t and \r\n, and a backslash is doubled. The count "x" prints empty, and the third field
// "junk", which has no column, is dropped.
TEST(CsvCommand, PrintsHeaderAndEightFieldsPerRowWithEscapes) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Data.csv"));
    writeFile(file,
              "\xEF\xBB\xBF"
              "Count;File\r\n"
              "2;\"C:\\a\tb\r\nc.jpg\"\r\n"
              "x;/p/d.jpg;junk\r\n");
    const CommandRun run = runCsv({file});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.toStdString(),
              "Count;File;Format;Param;Paper;Size;Width;Height\n"
              "C:\\\\a\\tb\\r\\nc.jpg\t2\t\t\t\t\t\t\n"
              "/p/d.jpg\t\t\t\t\t\t\t\n");
}

TEST(CsvCommand, LoadFailurePrintsTheMessageAndFails) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Data.csv"));
    // The header has an empty column name between File and Count, so loading stops at the first
    // line. The message goes to standard output.
    writeFile(file, "File;;Count\r\n");
    const CommandRun run = runCsv({file});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, QStringLiteral("Error processing first line of CSV file\n"));
}

TEST(CsvCommand, SaveWritesWhatTheProgramWould) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Data.csv"));
    const QString saved = dir.filePath(QStringLiteral("out.csv"));
    // An old Windows-1251 file: saved as UTF-8 with a mark, unchanged lines kept.
    writeFile(file, "File;Param\r\n/\xF4.jpg;\xD1 \xEF\xEE\xEB\xFF\xEC\xE8\r\n");
    const CommandRun run = runCsv({file, QStringLiteral("--save"), saved});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    EXPECT_EQ(readFile(saved),
              "\xEF\xBB\xBF" + QStringLiteral("File;Param;Count;Format;Paper;Size;Width;Height\r\n"
                                              "/ф.jpg;С полями\r\n")
                                   .toUtf8());
}

// Without a file, or with two, the exit is 2. A file that cannot be read exits with 1.
TEST(CsvCommand, UsageErrors) {
    EXPECT_EQ(runCsv({}).status, 2);
    EXPECT_EQ(runCsv({QStringLiteral("a"), QStringLiteral("b")}).status, 2);
    EXPECT_EQ(runCsv({QStringLiteral("/no/such/Data.csv")}).status, 1);
}

// --total: each row's price and the order's total from the stored catalogue, as the
// window shows them.
TEST(CsvCommand, TotalPricesTheRowsFromTheStoredCatalogue) {
    testing_support::UserFolders folders;
    platform::QSettingsStore store;
    const QString key = formats::formatKey(QStringLiteral("10x15"));
    ASSERT_TRUE(store.createKey(key));
    const QStringList names = {"Name",     "Cost",      "Width_mm", "Height_mm",
                               "Width_px", "Height_px", "DPI_Min"};
    // With this stored cost, row a, with a count of 3, is priced 3 × 12.35 = 37.05. Row b's 50x70
    // is not stored, so it gets no price and is counted in the total line as one photo without a
    // price.
    const QStringList values = {"10x15", "12.35", "152", "102", "1795", "1205", "150"};
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(store.setValue(key, names[i], values[i]));
    }
    const QString file = folders.root() + QStringLiteral("/Data.csv");
    writeFile(file,
              "File;Count;Format\r\n"
              "/p/a.jpg;3;10x15\r\n"
              "/p/b.jpg;1;50x70\r\n");
    const CommandRun run = runCsv({file, QStringLiteral("--total")});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    EXPECT_EQ(run.out.toStdString(),
              "File;Count;Format;Param;Paper;Size;Width;Height\n"
              "/p/a.jpg\t3\t10x15\t\t\t\t\t\t37.05 руб.\n"
              "/p/b.jpg\t1\t50x70\t\t\t\t\t\t\n"
              "Итого: 37.05 руб. (без цены: 1 фото)\n");
}
