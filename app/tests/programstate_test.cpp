/*
 * Tests for ProgramState over a temporary folder. The fixture gives a two-format catalogue and its
 * pick list, and writes JPEG headers and Data.csv files there. The tests cover opening an order
 * sorted with edits checked against the pick list, adding photos by sort state, saving, and a
 * close whose save fails.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/programstate.h"
#include "order/testing/ordersamples.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/userfolders.h"

using order::Field;
using order::testing::filesOf;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

class State : public ::testing::Test {
protected:
    void SetUp() override {
        // Formats alone does not change what edits may take; updateFormatPickList must follow each
        // change, as the test adding 13x18 shows.
        state_.Formats.resize(2);
        state_.Formats[0].Name = QStringLiteral("10x15");
        state_.Formats[1].Name = QStringLiteral("30x20");
        state_.updateFormatPickList();
    }
    // Writes only a JPEG header of the given size (1800x1200 by default) and returns its path in
    // the temporary folder.
    QString photo(const char* name, int width = 1800, int height = 1200) {
        const QString path = dir_.filePath(QString::fromUtf8(name));
        writeFile(path, testing_support::jpegHeaderFile(width, height));
        return path;
    }
    QString dataFile() const { return dir_.filePath(QStringLiteral("Data.csv")); }

    QTemporaryDir dir_;
    ProgramState state_;
};

}  // namespace

// The order opens sorted by File, with File read-only and edits held to the pick
// lists of the catalogue as it is now.
TEST_F(State, TheOrderOpensSortedAndChecksEditsAgainstTheCatalogue) {
    // UTF-8 BOM, semicolon separators and CRLF rows, with b before a so that the sorted open can
    // be seen.
    writeFile(dataFile(),
              "\xEF\xBB\xBF"
              "File;Format\r\n/p/b.jpg;10x15\r\n/p/a.jpg;10x15\r\n");
    EXPECT_TRUE(state_.openOrder(dataFile()));
    EXPECT_EQ(filesOf(state_.Data), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
    order::OrderTable& table = state_.Data;
    EXPECT_FALSE(table.setField(Field::File, QStringLiteral("/p/c.jpg")));
    // Accepted even though its case differs from the catalogue's 30x20.
    EXPECT_TRUE(table.setField(Field::Format, QStringLiteral("30X20")));
    EXPECT_FALSE(table.setField(Field::Format, QStringLiteral("13x18")));
    state_.Formats.push_back({});
    state_.Formats.back().Name = QStringLiteral("13x18");
    state_.updateFormatPickList();
    EXPECT_EQ(state_.FormatPickList(), (QStringList{"10x15", "30x20", "13x18"}));
    EXPECT_TRUE(table.setField(Field::Format, QStringLiteral("13x18")));
    // post commits the edit to row 0 (a.jpg after sorting), which is the row the saved file is
    // checked for.
    table.post();
    EXPECT_TRUE(state_.closeOrder());
    EXPECT_TRUE(readFile(dataFile()).contains("/p/a.jpg;13x18"));
}

// Photos are added with the catalogue's first format where the sort state puts them,
// and saving writes them at once.
TEST_F(State, PhotosJoinTheOrderByTheSortStateAndAreSaved) {
    EXPECT_TRUE(state_.openOrder(dataFile()));
    EXPECT_EQ(state_.addFile(photo("b.jpg")), order::AddOutcome::Added);
    EXPECT_EQ(state_.addFile(photo("a.jpg")), order::AddOutcome::Added);
    EXPECT_EQ(filesOf(state_.Data, true), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(state_.Data.row(0).format, QStringLiteral("10x15"));

    // File is already the sort column, so sorting by it again flips to descending.
    state_.sortByTitle(Field::File);  // the same column again: descending
    EXPECT_EQ(state_.Sort.field, Field::File);
    EXPECT_FALSE(state_.Sort.ascending);
    EXPECT_EQ(filesOf(state_.Data, true), (QStringList{"b.jpg", "a.jpg"}));
    EXPECT_EQ(state_.addFile(photo("c.jpg")), order::AddOutcome::Added);
    EXPECT_EQ(filesOf(state_.Data, true), (QStringList{"c.jpg", "b.jpg", "a.jpg"}));

    EXPECT_TRUE(state_.saveOrder());
    EXPECT_TRUE(readFile(dataFile()).contains("c.jpg"));
    EXPECT_FALSE(state_.Data.isChanged());
}

// A save that cannot be made is told, and the rows stay.
TEST_F(State, AFailedSaveAtTheEndIsTold) {
    // A plain file named "folder" blocks writing folder/Data.csv, yet opening still succeeds; the
    // failure shows only when the order is saved at close.
    writeFile(dir_.filePath(QStringLiteral("folder")), "x");
    EXPECT_TRUE(state_.openOrder(dir_.filePath(QStringLiteral("folder/Data.csv"))));
    state_.addFile(photo("a.jpg"));
    const platform::Done closed = state_.closeOrder();
    ASSERT_FALSE(closed);
    EXPECT_TRUE(closed.error().startsWith(QStringLiteral("Unable to write to csv file ")));
    EXPECT_EQ(state_.Data.rowCount(), 1);
}
