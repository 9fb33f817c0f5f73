#pragma once

#include <QString>
#include <optional>

#include "formats/formatsrecord.h"
#include "order/orderrow.h"

namespace order {

class OrderTable;

// A row's price in kopecks: its count times its format's Cost (the catalogue's first
// format of that name, letter case ignored, as the lab matches it); nothing when the
// catalogue has no such format, the row has no count, or the product leaves 64 bits.
std::optional<qint64> rowPrice(const OrderRow& row, const formats::TFormats& catalogue);

// The order's total: the sum of the rows that have a price, and how many have none.
struct OrderTotal {
    std::optional<qint64> kopecks = 0;  // nothing when the sum leaves 64 bits
    int unpriced = 0;
};
OrderTotal orderTotal(const OrderTable& table, const formats::TFormats& catalogue);

// Money as the lab's session page writes it: "12.50 руб.".
QString moneyText(qint64 kopecks);
// The amount alone, "12.50", where the currency is said beside it (the list's price
// column, whose total names it).
QString amountText(qint64 kopecks);
// The total as the list layout shows it: "Итого: 62.50 руб.", with the rows it leaves
// out ("Итого: 50.00 руб. (без цены: 2 фото)").
QString totalText(const OrderTotal& total);

}  // namespace order
