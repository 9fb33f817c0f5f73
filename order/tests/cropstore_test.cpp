#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "order/cropstore.h"
#include "order/ordertable.h"
#include "order/testing/ordersamples.h"
#include "platform/testing/userfolders.h"

using order::CropStore;

// A moved picture is kept across a restart (a new store reading the file), letter case
// of the path aside as the key rule folds it; it returns to the centre when the row's format or
// how-to-print choice changes, and when set back to the centre the file keeps no line for it.
TEST(CropStore, KeepsPositionsAcrossARestartForTheirChoices) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.crop");
    order::OrderRow row = order::testing::sampleRow("/p/Sea.jpg");
    row.param = QStringLiteral("Без полей");
    {
        CropStore store;
        store.open(path);
        EXPECT_EQ(store.position(row), 0.5);
        store.setPosition(row, 0.2);
        store.setPosition(order::testing::sampleRow("/p/b.jpg"), 1.7);  // held at 1
    }
    CropStore again;
    again.open(path);
    EXPECT_EQ(again.position(row), 0.2);
    EXPECT_TRUE(again.moved(row));
    order::OrderRow otherCase = row;
    otherCase.file = QStringLiteral("/p/SEA.JPG");
    EXPECT_EQ(again.position(otherCase), 0.2);
    EXPECT_EQ(again.position(order::testing::sampleRow("/p/b.jpg")), 1.0);

    order::OrderRow otherFormat = row;
    otherFormat.format = QStringLiteral("9x13");
    EXPECT_EQ(again.position(otherFormat), 0.5);
    order::OrderRow otherFit = row;
    otherFit.param = QStringLiteral("С полями");
    EXPECT_FALSE(again.moved(otherFit));

    again.setPosition(row, 0.5);
    again.setPosition(order::testing::sampleRow("/p/b.jpg"), 0.5);
    EXPECT_FALSE(QFile::exists(path));

    // A damaged file leaves every row at the centre.
    testing_support::writeFile(path, "x\ty\n0.3\tonly two\n");
    CropStore damaged;
    damaged.open(path);
    EXPECT_EQ(damaged.position(row), 0.5);

    // So does one past 64 MB, whatever it begins with: it is not read.
    testing_support::writeFile(path, "0.2\t10x15\tБез полей\t/p/Sea.jpg\n");
    CropStore read;
    read.open(path);
    ASSERT_EQ(read.position(row), 0.2);
    QFile huge(path);
    ASSERT_TRUE(huge.resize(qint64(65) * 1024 * 1024));
    CropStore tooLarge;
    tooLarge.open(path);
    EXPECT_EQ(tooLarge.position(row), 0.5);
}

// A row whose format changed has its position forgotten: changed back, it is centred.
TEST(CropStore, AChangedChoiceForgetsThePosition) {
    QTemporaryDir dir;
    order::OrderTable table;
    table.setFileName(dir.filePath("Data.csv"));
    ASSERT_TRUE(table.open());
    order::OrderRow row = order::testing::sampleRow("/p/a.jpg");
    table.appendSorted(row, order::Field::File, true);
    CropStore store;
    store.open(dir.filePath("Data.crop"));
    store.setPosition(table.row(0), 0.1);
    store.forgetChangedChoices(table);
    EXPECT_EQ(store.position(table.row(0)), 0.1);  // nothing changed
    table.edit();
    table.setField(order::Field::Format, QStringLiteral("9x13"));
    table.post();
    store.forgetChangedChoices(table);
    table.edit();
    table.setField(order::Field::Format, QStringLiteral("10x15"));
    table.post();
    EXPECT_EQ(store.position(table.row(0)), 0.5);
    EXPECT_FALSE(QFile::exists(dir.filePath("Data.crop")));
}
