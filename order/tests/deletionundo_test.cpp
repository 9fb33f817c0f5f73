/*
 * Checks DeletionUndo against a real OrderTable kept in a temporary Data.csv. Every kind of
 * deletion must come back with its rows and their choices in their places, both in the table and
 * in the saved file. Any later change of the rows must end the undo. The fixture builds five rows
 * that differ from one another, so a restore with wrong choices or in a wrong place shows when
 * compared with rows_.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "order/deletionundo.h"
#include "order/orderfile.h"
#include "order/ordertable.h"
#include "order/testing/ordersamples.h"

using namespace order;

namespace {

// An order of five photos, each row with choices of its own, kept in a real Data.csv.
class Undo : public ::testing::Test {
protected:
    void SetUp() override {
        table_.setFileName(dir_.filePath("Data.csv"));
        ASSERT_TRUE(table_.open());
        for (const char* file : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"}) {
            OrderRow row = order::testing::sampleRow(QString::fromUtf8(file), "10x15", 3000, 2000);
            // Counts run from 2 to 6 and papers alternate, so no two rows are equal.
            row.count = static_cast<qint32>(rows_.size()) + 2;
            row.paper = rows_.size() % 2 == 0 ? "Матовая" : "Глянцевая";
            // The files are added already in ascending name order, so the table order matches
            // rows_ and the two can be compared index by index.
            table_.appendSorted(row, Field::File, true);
            rows_.push_back(row);
        }
        ASSERT_TRUE(table_.saveChanges());
    }
    std::vector<OrderRow> tableRows() const {
        std::vector<OrderRow> rows;
        for (int i = 0; i < table_.rowCount(); ++i) {
            rows.push_back(table_.row(i));
        }
        return rows;
    }
    // The rows the order file holds once the change is saved.
    std::vector<OrderRow> savedRows() {
        // Saves the live table first, then reads the file into a fresh table, so the result is
        // what a restart would see.
        EXPECT_TRUE(table_.saveChanges());
        OrderTable reread;
        reread.setFileName(table_.fileName());
        EXPECT_TRUE(reread.open());
        std::vector<OrderRow> rows;
        for (int i = 0; i < reread.rowCount(); ++i) {
            rows.push_back(reread.row(i));
        }
        return rows;
    }

    QTemporaryDir dir_;
    OrderTable table_;
    std::vector<OrderRow> rows_;
};

}  // namespace

// Each kind of deletion comes back whole: the rows with all their choices, in their
// places, and the order file with them.
TEST_F(Undo, EachDeletionComesBackInItsPlaces) {
    struct Case {
        const char* what;
        std::function<void(DeletionUndo&)> remove;
        int left;
    };
    const std::vector<Case> cases = {
        {"two selected rows",
         [](DeletionUndo& u) {
             // The indices are given out of order; d.jpg and b.jpg go, leaving three rows.
             u.deleteSelected({3, 1});
         },
         3},
        {"the current row",
         [this](DeletionUndo& u) {
             table_.gotoBookmark(2);
             // An empty selection deletes the current row, set here to index 2.
             u.deleteSelected({});
         },
         4},
        {"the last row", [](DeletionUndo& u) { u.deleteSelected({4}); }, 4},
        {"the whole list", [](DeletionUndo& u) { u.empty(); }, 0},
    };
    // Each case ends with an undo that restores all five rows, which is what lets the next case
    // start from the full order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeletionUndo undo(table_);
        EXPECT_FALSE(undo.canUndo());
        c.remove(undo);
        ASSERT_EQ(table_.rowCount(), c.left);
        EXPECT_EQ(savedRows().size(), static_cast<size_t>(c.left));
        ASSERT_TRUE(undo.canUndo());
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(tableRows(), rows_);
        EXPECT_EQ(savedRows(), rows_);
        EXPECT_FALSE(undo.canUndo());  // once
    }
}

// Any later change of the rows ends the undo; moving the cursor does not. Only the last
// deletion is kept.
TEST_F(Undo, ALaterChangeEndsIt) {
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"an edit",
         [this] {
             table_.edit();
             table_.setField(Field::Count, 9);
             table_.post();
         }},
        {"a sort", [this] { table_.sort(Field::File, false); }},
        {"an added photo",
         [this] {
             table_.appendSorted(order::testing::sampleRow("/p/f.jpg", "10x15", 3000, 2000),
                                 Field::File, true);
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        DeletionUndo undo(table_);
        undo.deleteSelected({0});
        change();
        EXPECT_FALSE(undo.canUndo());
        EXPECT_FALSE(undo.undo());
        // Here the deletion is never undone, so the table is emptied and refilled from rows_
        // before the next case.
        table_.empty();
        for (const OrderRow& row : rows_) {
            table_.appendSorted(row, Field::File, true);
        }
    }

    DeletionUndo undo(table_);
    undo.deleteSelected({0});
    table_.last();
    table_.first();
    EXPECT_TRUE(undo.canUndo()) << "moving the cursor is no change";
    // With a.jpg gone, this second deletion replaces the first as the one kept.
    undo.deleteSelected({0});  // b.jpg now
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(table_.rowCount(), 4);
    EXPECT_EQ(table_.row(0).file, "/p/b.jpg");
    EXPECT_FALSE(undo.undo()) << "only the last deletion comes back";
}
