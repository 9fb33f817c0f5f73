/*
 * Exercises OrderTable, the CSV-backed list of photo rows, through its whole life. open reads the
 * file named by setFileName, a cursor (position) moves over the rows, append, setField, post, edit
 * and cancel change them, and sort, locate, deleteRows and empty rearrange them. close writes back
 * only when isChanged is set. Each fixture test gets its own temporary folder and table, so
 * setFileName always comes before open. Saved files are compared byte for byte, which pins down
 * the header order, the semicolons, the CRLF line ends and the kBom prefix, and failures are
 * checked through the text of the returned Done.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>

#include "order/addfile.h"
#include "order/ordertable.h"
#include "order/testing/ordersamples.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/noaccessoverride.h"
#include "platform/testing/userfolders.h"

using namespace order;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Leading bytes of each file the table writes, expected before the header in every saved output
// below; the unchanged-file test uses a file that lacks them.
const QByteArray kBom("\xEF\xBB\xBF");

class OrderTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT_TRUE here stops the test when the temporary folder could not be made, before any
        // file name is built from it.
        ASSERT_TRUE(dir_.isValid());
        table_.setFileName(path());
    }

    // Every fixture test reads and writes this one file inside its own temporary folder, so tests
    // never see each other's data.
    QString path() const { return dir_.filePath(QStringLiteral("Data.csv")); }

    // Appends one row through the same append, setField, post sequence a caller uses, so each call
    // leaves the cursor on the new row and sends one dataChanged, as the appended-rows test
    // counts. Param and Paper get fixed texts that the expected CSV lines repeat.
    void addRow(const QString& file, int count = 1,
                const QString& format = QStringLiteral("10x15")) {
        table_.append();
        table_.setField(Field::File, file);
        table_.setField(Field::Count, count);
        table_.setField(Field::Format, format);
        table_.setField(Field::Param, QStringLiteral("С полями"));
        table_.setField(Field::Paper, QStringLiteral("Матовая"));
        table_.post();
    }

    // The file names in current row order, which the sort and delete tests compare against.
    QStringList files() const { return order::testing::filesOf(table_); }

    // Declared before table_, so it is destroyed after it: the table's closing write in its
    // destructor still finds the folder.
    QTemporaryDir dir_;
    OrderTable table_;
};

}  // namespace

TEST_F(OrderTableTest, MissingFileOpensEmptyAndWritesNothingWhenUnchanged) {
    // A missing file is not an error: the table opens with no rows and position -1, meaning no
    // current row, and close writes nothing because nothing changed.
    ASSERT_TRUE(table_.open());
    EXPECT_EQ(table_.rowCount(), 0);
    EXPECT_EQ(table_.position(), -1);
    EXPECT_FALSE(table_.isChanged());
    ASSERT_TRUE(table_.close());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(OrderTableTest, UnchangedTableIsNotRewritten) {
    // A Windows-1251 file without a byte-order mark stays byte for byte as it was.
    const QByteArray original("File;Count\r\nC:\\\xD4.jpg;2\r\n");
    writeFile(path(), original);
    ASSERT_TRUE(table_.open());
    // next and locate only move the cursor; if either set isChanged, close would rewrite the file
    // in the table's own format and encoding.
    table_.next();
    table_.locate(QStringLiteral("c:\\\u0424.JPG"));
    ASSERT_TRUE(table_.close());
    EXPECT_EQ(readFile(path()), original);
}

TEST_F(OrderTableTest, AppendedRowsAreSavedOnCloseAndReadBack) {
    ASSERT_TRUE(table_.open());
    // The spy is attached after open, so only the notices of the two appends are counted.
    QSignalSpy changes(&table_, &OrderTable::dataChanged);
    addRow(QStringLiteral("/p/b.jpg"), 2);
    addRow(QStringLiteral("/p/a.jpg"), 3);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(table_.isChanged());
    EXPECT_EQ(table_.position(), 1);
    ASSERT_TRUE(table_.close());
    // All eight columns are written in a fixed order; Size, Width and Height are empty and remain
    // only as separators.
    EXPECT_EQ(readFile(path()), kBom + "File;Count;Format;Param;Paper;Size;Width;Height\r\n" +
                                    QStringLiteral("/p/b.jpg;2;10x15;С полями;Матовая;;;\r\n"
                                                   "/p/a.jpg;3;10x15;С полями;Матовая;;;\r\n")
                                        .toUtf8());
    // Reopening reads the file again: rows keep their order, the cursor starts on the first row,
    // and freshly read data counts as unchanged.
    ASSERT_TRUE(table_.open());
    EXPECT_EQ(files(), (QStringList{"/p/b.jpg", "/p/a.jpg"}));
    EXPECT_EQ(table_.position(), 0);
    EXPECT_FALSE(table_.isChanged());
}

TEST_F(OrderTableTest, EditsPassTheValidatorAndCancelRestores) {
    ASSERT_TRUE(table_.open());
    addRow(QStringLiteral("/p/a.jpg"), 1);
    std::vector<Field> asked;
    // The validator is asked on each setField of a writable field, including values it then
    // rejects; a false answer makes setField return false and keeps the old value.
    table_.setValidator([&](Field field, const QVariant& value) {
        asked.push_back(field);
        return !(field == Field::Count && value.toInt() < 1);
    });
    // A read-only field is refused before the validator is asked, which is why asked holds two
    // Count entries and no File.
    table_.setReadOnly(Field::File, true);

    EXPECT_FALSE(table_.setField(Field::Count, 0));
    EXPECT_TRUE(table_.setField(Field::Count, 5));
    EXPECT_FALSE(table_.setField(Field::File, QStringLiteral("/other.jpg")));
    table_.post();
    EXPECT_EQ(table_.row(0).count, 5);
    EXPECT_EQ(table_.row(0).file, QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(asked, (std::vector<Field>{Field::Count, Field::Count}));

    table_.edit();
    EXPECT_TRUE(table_.setField(Field::Format, QStringLiteral("9x13")));
    EXPECT_EQ(table_.value(Field::Format), QStringLiteral("9x13"));
    // cancel drops the pending edit and restores the values of the last post, here the 10x15 set
    // by addRow.
    table_.cancel();
    EXPECT_EQ(table_.value(Field::Format), QStringLiteral("10x15"));
}

TEST_F(OrderTableTest, LocateFollowsTheKeyRule) {
    ASSERT_TRUE(table_.open());
    for (const char* file : {"/p/A.jpg", "/p/Фото.jpg", "/p/c.JPEG"}) {
        addRow(QString::fromUtf8(file));
    }
    // Letter case is ignored for the Latin names (A.jpg, c.JPEG) but not for the Cyrillic one, and
    // the whole string must match, so a trailing space misses; a failed locate leaves the cursor
    // where it was.
    EXPECT_TRUE(table_.locate(QStringLiteral("/P/a.JPG")));
    EXPECT_EQ(table_.position(), 0);
    EXPECT_TRUE(table_.locate(QStringLiteral("/p/C.jpeg")));
    EXPECT_EQ(table_.position(), 2);
    EXPECT_FALSE(table_.locate(QStringLiteral("/p/фото.jpg")));
    EXPECT_EQ(table_.position(), 2);
    EXPECT_FALSE(table_.locate(QStringLiteral("/p/c.JPEG ")));
}

TEST_F(OrderTableTest, SortRules) {
    // The Count values are 10, 2, a non-number and -3, so the ascending order is -3, 2, 10 and
    // then the non-number.
    writeFile(path(), kBom +
                          "File;Count;Format\r\n"
                          "a;10;9x13\r\nb;2;10x15\r\nc;abc;30x45\r\nd;-3;9x13\r\n");
    ASSERT_TRUE(table_.open());
    QSignalSpy scrolls(&table_, &OrderTable::afterScroll);

    // last sends one afterScroll; sort sends the second when it puts the cursor on the first row.
    table_.last();
    table_.sort(Field::Count, true);
    EXPECT_EQ(files(), (QStringList{"d", "b", "a", "c"}));  // a non-number counts as 99999.9
    EXPECT_EQ(table_.position(), 0);
    // Sorting counts as a change, so close would write the rows in their new order.
    EXPECT_TRUE(table_.isChanged());
    EXPECT_EQ(scrolls.count(), 2);

    table_.sort(Field::Count, false);
    EXPECT_EQ(files(), (QStringList{"c", "a", "b", "d"}));

    // Format sorts as text, not by size: "10x15" comes before "9x13" because '1' precedes '9'.
    table_.sort(Field::Format, true);
    EXPECT_EQ(table_.row(0).format, QStringLiteral("10x15"));  // text order
    EXPECT_EQ(table_.row(3).format, QStringLiteral("9x13"));

    table_.sort(Field::File, false);
    EXPECT_EQ(files(), (QStringList{"d", "c", "b", "a"}));
}

TEST(SortRule, NumbersWithinToleranceAreEqual) {
    OrderRow a;
    OrderRow b;
    a.count = 99999;
    // An empty count compares as 99999.9: 99999 is below it and 100000 above it, and equal counts
    // give 0.
    EXPECT_LT(compareFieldValues(Field::Count, a, b), 0);  // b is empty: 99999.9
    a.count = 100000;
    EXPECT_GT(compareFieldValues(Field::Count, a, b), 0);
    b.count = 100000;
    EXPECT_EQ(compareFieldValues(Field::Count, a, b), 0);
}

TEST_F(OrderTableTest, DeleteRowsMovesTheCursorAsDocumented) {
    ASSERT_TRUE(table_.open());
    for (const char* file : {"a", "b", "c", "d", "e"}) {
        addRow(QString::fromLatin1(file));
    }
    // Deleting rows 3 to 4 removes d and e; the cursor then goes to the first row even though row
    // 1 survived.
    table_.gotoBookmark(1);
    table_.deleteRows(3, 4);  // old position 1 is still inside the 3 rows left
    EXPECT_EQ(files(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(table_.position(), 0);

    // With the cursor on c, deleting row 2 leaves two rows, and the cursor lands on the last of
    // them, 1.
    table_.last();
    table_.deleteRows(2, 2);  // old position 2 lies past the end now
    EXPECT_EQ(files(), (QStringList{"a", "b"}));
    EXPECT_EQ(table_.position(), 1);

    // A range reaching past the end (5 with only 2 rows) deletes what exists and leaves no current
    // row.
    table_.deleteRows(0, 5);
    EXPECT_EQ(table_.rowCount(), 0);
    EXPECT_EQ(table_.position(), -1);
}

TEST_F(OrderTableTest, CursorMovesStayInsideTheTable) {
    ASSERT_TRUE(table_.open());
    for (const char* file : {"a", "b", "c", "d"}) {
        addRow(QString::fromLatin1(file));
    }
    QSignalSpy scrolls(&table_, &OrderTable::afterScroll);
    table_.first();
    table_.prior();
    EXPECT_EQ(table_.position(), 0);
    table_.moveBy(2);
    EXPECT_EQ(table_.current().file, QStringLiteral("c"));
    table_.next();
    table_.next();
    EXPECT_EQ(table_.position(), 3);
    // moveBy clamps at the table's ends: from row 3, -10 stops at 0 rather than failing.
    table_.moveBy(-10);
    EXPECT_EQ(table_.position(), 0);
    EXPECT_EQ(scrolls.count(), 4);  // first, moveBy(2), next, moveBy(-10); no-ops tell nothing
}

// Clearing deletes the file at once; the exit then rewrites it only when the table had
// unsaved changes, and then with the header alone.
TEST_F(OrderTableTest, EmptyDeletesTheFileAtOnceAndKeepsTheChangedFlag) {
    writeFile(path(), kBom + "File\r\nb\r\na\r\n");
    ASSERT_TRUE(table_.open());
    // empty removes the file at once, not at close; the later close writes only when isChanged was
    // already set, which in this first pass it was not.
    table_.empty();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(table_.rowCount(), 0);
    ASSERT_TRUE(table_.close());
    EXPECT_FALSE(QFile::exists(path()));

    ASSERT_TRUE(table_.open());  // no file: starts empty
    // Written after the first open, so only the second open sees these two rows.
    writeFile(path(), kBom + "File\r\nb\r\na\r\n");
    ASSERT_TRUE(table_.open());
    table_.sort(Field::File, true);
    table_.empty();
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_TRUE(table_.close());
    // Only the header is written: the table is empty but still flagged as changed by the sort done
    // before empty.
    EXPECT_EQ(readFile(path()), kBom + "File;Count;Format;Param;Paper;Size;Width;Height\r\n");
}

TEST_F(OrderTableTest, EditedRowFollowsTheHeaderUneditedRowKeepsItsLine) {
    // The columns come in the file's own order, Count before File, and the second row carries a
    // third field with no header.
    writeFile(path(), kBom + "Count;File\r\n2;C:\\x.jpg\r\n1;C:\\y.jpg;junk\r\n");
    ASSERT_TRUE(table_.open());
    table_.sort(Field::File, true);
    table_.next();
    table_.setField(Field::Paper, QStringLiteral("Глянцевая"));
    table_.post();
    ASSERT_TRUE(table_.close());
    // The header keeps the file's columns first and adds the others; the edited row is written in
    // full under it, losing its extra field, while the untouched row keeps its original text.
    EXPECT_EQ(readFile(path()),
              kBom + QStringLiteral("Count;File;Format;Param;Paper;Size;Width;Height\r\n"
                                    "2;C:\\x.jpg\r\n"
                                    "1;C:\\y.jpg;;;Глянцевая;;;\r\n")
                         .toUtf8());
}

TEST_F(OrderTableTest, ReadFailureLeavesTheTableClosedWithTheMessage) {
    // A header column the table does not know makes open fail with isOpen false, and the reader's
    // message comes back unchanged.
    writeFile(path(), kBom + "File;Price\r\n");
    const platform::Done opened = table_.open();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(table_.isOpen());
    EXPECT_EQ(opened.error(),
              QStringLiteral("ProcessCsvHeaderRow: Field Price found in file, but not in field "
                             "definitions"));
}

TEST_F(OrderTableTest, DamagedFileIsSetAsideAndAnEmptyTableOpened) {
    // An opening quote that never closes, followed by 20000 bytes, makes the reader fail with its
    // too-long message.
    const QByteArray damaged = kBom + "File\r\n\"" + QByteArray(20000, 'x');
    writeFile(path(), damaged);
    // On a failed read the damaged file is kept under path + .damaged and an empty table is
    // opened; the result is still a failure, so the caller can show the message, which names the
    // kept file.
    const platform::Done opened = openSettingAsideDamaged(table_);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().startsWith(QStringLiteral("CSV string is too long: \"xxx")));
    EXPECT_TRUE(opened.error().contains(path() + QStringLiteral(".damaged")));
    EXPECT_TRUE(table_.isOpen());
    EXPECT_EQ(table_.rowCount(), 0);
    addRow(QStringLiteral("/new.jpg"));
    ASSERT_TRUE(table_.close());
    EXPECT_EQ(readFile(path() + QStringLiteral(".damaged")), damaged);
    EXPECT_TRUE(readFile(path()).contains("/new.jpg"));
}

TEST_F(OrderTableTest, FailedSaveReportsAndKeepsRows) {
    // The order file's folder is a plain file: nothing can be created there.
    writeFile(dir_.filePath(QStringLiteral("folder")), "x");
    table_.setFileName(dir_.filePath(QStringLiteral("folder/Data.csv")));
    ASSERT_TRUE(table_.open());
    addRow(QStringLiteral("/a.jpg"));
    // A failed save keeps everything in memory: the table stays open with its row and its changed
    // flag, so nothing is lost.
    const platform::Done closed = table_.close();
    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.error(), QStringLiteral("Unable to write to csv file ") + table_.fileName());
    EXPECT_TRUE(table_.isOpen());
    EXPECT_EQ(table_.rowCount(), 1);
    EXPECT_TRUE(table_.isChanged());
}

// A damaged file that cannot be set aside (its folder refuses changes) leaves the table
// closed, and a closed table takes nothing that its close would silently not save: no
// photo is added without a message, and the damaged file is never touched.
TEST_F(OrderTableTest, DamagedFileThatCannotBeSetAsideLeavesTheTableClosedAndRefusing) {
    const QByteArray damaged = kBom + "File;Price\r\n/x.jpg;1\r\n";
    writeFile(path(), damaged);
    const QString photo = dir_.filePath(QStringLiteral("photo.jpg"));
    writeFile(photo, testing_support::jpegHeaderFile(640, 480));
    // The folder is made read-only for its owner, so the damaged file cannot be moved aside.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        testing_support::NoAccessOverride asUser;
        const platform::Done opened = openSettingAsideDamaged(table_);
        ASSERT_FALSE(opened);
        EXPECT_TRUE(opened.error().contains(QStringLiteral("не удалось отложить")))
            << opened.error().toStdString();
        EXPECT_FALSE(table_.isOpen());

        QSignalSpy changes(&table_, &OrderTable::dataChanged);
        // On a closed table each editing call does nothing: append and setField return false, and
        // post, appendSorted, sort and empty change no rows and send no dataChanged.
        EXPECT_FALSE(table_.append());
        EXPECT_FALSE(table_.setField(Field::File, QStringLiteral("/a.jpg")));
        table_.post();
        OrderRow row;
        row.file = QStringLiteral("/b.jpg");
        EXPECT_FALSE(table_.appendSorted(row, Field::File, true));
        table_.sort(Field::File, true);
        table_.empty();
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(table_.rowCount(), 0);
        // addFile reports the closed table by throwing rather than returning quietly.
        EXPECT_THROW(addFile(table_, photo, QStringLiteral("10x15"), Field::File, true),
                     OrderClosedError);
        // Closing a table that never opened succeeds and writes nothing.
        EXPECT_TRUE(table_.close());
    }
    // Write permission is restored before the file is read back, and so that the temporary folder
    // can be removed.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(path()), damaged);
}

// The table may outlive whoever listened to it (at the end of the program the windows
// go first): closing it in its destructor, also after a failed save, sends no notice.
TEST_F(OrderTableTest, DestructionSendsNoNotices) {
    writeFile(dir_.filePath(QStringLiteral("folder")), "x");
    auto table = std::make_unique<OrderTable>();
    table->setFileName(dir_.filePath(QStringLiteral("folder/Data.csv")));
    ASSERT_TRUE(table->open());
    table->append();
    table->setField(Field::File, QStringLiteral("/a.jpg"));
    table->post();
    // The failed close leaves the table open with unsaved changes, so its destructor closes and
    // tries to write again.
    ASSERT_FALSE(table->close());
    int notices = 0;
    // Connected after the failed close, so only notices sent by the destructor could be counted.
    QObject::connect(table.get(), &OrderTable::dataChanged, [&notices] { ++notices; });
    QObject::connect(table.get(), &OrderTable::afterScroll, [&notices] { ++notices; });
    table.reset();
    EXPECT_EQ(notices, 0);
}

// A write that fails halfway (here: the file size limit, as on a full disk) leaves the
// old file whole and no stray temporary file behind.
TEST_F(OrderTableTest, SaveThatFailsHalfwayKeepsTheOldFile) {
    const QByteArray original = kBom + "File\r\n/old.jpg\r\n";
    writeFile(path(), original);
    ASSERT_TRUE(table_.open());
    for (int i = 0; i < 200; ++i) {
        // 200 rows of about 70 bytes each come to roughly 14000 bytes, well past the 4096-byte
        // limit set below.
        addRow(QStringLiteral("/photos/a-rather-long-folder-name/IMG_%1.jpg").arg(i));
    }

    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    // By default SIGXFSZ ends the process when a write passes the file size limit; ignored, the
    // write just fails with an error.
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const platform::Done closed = table_.close();
    // The limit and the signal action are restored before any expectation, so a failing check
    // cannot leave them in force.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(closed);
    EXPECT_EQ(closed.error(), QStringLiteral("Unable to write to csv file ") + path());
    EXPECT_EQ(readFile(path()), original);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"Data.csv"});
    // The old row plus the 200 added ones are all still in memory.
    EXPECT_EQ(table_.rowCount(), 201);
}
