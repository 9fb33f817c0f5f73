#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "order/ordertable.h"
#include "order/price.h"
#include "order/testing/ordersamples.h"

using namespace order;

namespace {

formats::TFormats catalogue(float tenByFifteen, float nineByThirteen) {
    formats::TFormats formats(2);
    formats[0].Name = "10x15";
    formats[0].Cost = tenByFifteen;
    formats[1].Name = "9x13";
    formats[1].Cost = nineByThirteen;
    return formats;
}

}  // namespace

// A row's price is its count times its format's Cost in whole kopecks, as the lab's page
// reckons; a row without a known format or count has none.
TEST(Price, RowsAndTheirPrices) {
    struct Case {
        const char* format;
        std::optional<qint32> count;
        float cost;
        std::optional<qint64> kopecks;
    };
    const std::vector<Case> cases = {
        {"10x15", 1, 12.5f, 1250},
        {"10x15", 3, 12.35f, 3705},    // a cost a float holds only nearly
        {"10X15", 1500, 0.1f, 15000},  // letter case as the lab matches; past 999
        {"10x15", 2, 99999.99f, 19999998},
        {"50x70", 1, 12.5f, std::nullopt},  // not in the catalogue
        {"10x15", std::nullopt, 12.5f, std::nullopt},
        {"10x15", 0, 12.5f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " × " + std::to_string(c.count.value_or(-1)));
        OrderRow row = order::testing::sampleRow("/p/a.jpg", QString::fromUtf8(c.format));
        row.count = c.count;
        EXPECT_EQ(rowPrice(row, catalogue(c.cost, 11.0f)), c.kopecks);
    }
}

// The total sums the priced rows and counts the others; it follows a catalogue whose
// costs changed; money reads as on the lab's page.
TEST(Price, TheOrdersTotal) {
    QTemporaryDir dir;
    OrderTable table;
    table.setFileName(dir.filePath("Data.csv"));
    ASSERT_TRUE(table.open());
    const std::vector<std::pair<const char*, int>> rows = {
        {"10x15", 2}, {"9x13", 1201}, {"40x60", 1}, {"9X13", 1}};
    for (size_t i = 0; i < rows.size(); ++i) {
        OrderRow row = order::testing::sampleRow(QStringLiteral("/p/%1.jpg").arg(i),
                                                 QString::fromUtf8(rows[i].first));
        row.count = rows[i].second;
        table.appendSorted(row, Field::File, true);
    }
    const OrderTotal before = orderTotal(table, catalogue(12.5f, 0.99f));
    EXPECT_EQ(before.kopecks, 2500 + 118899 + 99);
    EXPECT_EQ(before.unpriced, 1);
    EXPECT_EQ(totalText(before), QStringLiteral("Итого: 1214.98 руб. (без цены: 1 фото)"));
    const OrderTotal after = orderTotal(table, catalogue(13.0f, 1.0f));  // an update
    EXPECT_EQ(totalText(after), QStringLiteral("Итого: 1228.00 руб. (без цены: 1 фото)"));

    EXPECT_EQ(moneyText(5), QStringLiteral("0.05 руб."));
    EXPECT_EQ(moneyText(0), QStringLiteral("0.00 руб."));
    EXPECT_EQ(moneyText(123456), QStringLiteral("1234.56 руб."));
    EXPECT_EQ(totalText({std::nullopt, 0}), QStringLiteral("Итого: сумма слишком велика"));
}
