/*
 * Prices rows in whole kopecks from the catalogue's float costs, returns nothing when the product
 * or the sum leaves 64 bits, and formats amounts for display.
 */
#include "order/price.h"

#include <cmath>

#include "order/ordertable.h"
#include "order/resolution.h"

namespace order {

namespace {

// The lab's prices have whole kopecks; the catalogue keeps them as floats.
qint64 kopecksOf(float cost) {
    // Rounding absorbs float error: a Cost of 12.5 gives 1250, and 0.1f times 100 gives 10.
    return std::llround(static_cast<double>(cost) * 100.0);
}

}  // namespace

std::optional<qint64> rowPrice(const OrderRow& row, const formats::TFormats& catalogue) {
    const formats::TFormatsRecord* format = findFormat(catalogue, row.format);
    if (format == nullptr || !row.count || *row.count < 1) {
        return std::nullopt;
    }
    qint64 price = 0;
    // The compiler builtin reports the overflow instead of wrapping the product.
    if (__builtin_mul_overflow(kopecksOf(format->Cost), qint64{*row.count}, &price)) {
        return std::nullopt;
    }
    return price;
}

OrderTotal orderTotal(const OrderTable& table, const formats::TFormats& catalogue) {
    OrderTotal total;
    qint64 sum = 0;
    bool overflow = false;
    for (int i = 0; i < table.rowCount(); ++i) {
        const std::optional<qint64> price = rowPrice(table.row(i), catalogue);
        if (!price) {
            ++total.unpriced;
        } else if (!overflow && __builtin_add_overflow(sum, *price, &sum)) {
            overflow = true;
        }
    }
    total.kopecks = overflow ? std::nullopt : std::optional<qint64>(sum);
    return total;
}

QString amountText(qint64 kopecks) {
    const QString sign = kopecks < 0 ? QStringLiteral("-") : QString();
    // Negating in unsigned arithmetic also covers the most negative value. Example: -5 gives "-"
    // and 5, which prints as "-0.05".
    const quint64 amount =
        kopecks < 0 ? 0 - static_cast<quint64>(kopecks) : static_cast<quint64>(kopecks);
    return QStringLiteral("%1%2.%3")
        .arg(sign)
        .arg(amount / 100)
        .arg(amount % 100, 2, 10, QLatin1Char('0'));
}

QString moneyText(qint64 kopecks) {
    return amountText(kopecks) + QStringLiteral(" руб.");
}

QString totalText(const OrderTotal& total) {
    QString text =
        QStringLiteral("Итого: ") +
        (total.kopecks ? moneyText(*total.kopecks) : QStringLiteral("сумма слишком велика"));
    if (total.unpriced > 0) {
        text += QStringLiteral(" (без цены: %1 фото)").arg(total.unpriced);
    }
    return text;
}

}  // namespace order
