#pragma once

#include <array>

#include "order/orderrow.h"

// The order list's columns, left to right, the one place that says which field each
// column shows: the model, the cell editors and the main window's titles, hints and
// sorting all map a column to its field here, so a reorder cannot misroute an edit.
// After the fields' columns comes the row's price, read-only.
namespace order {

struct ListColumn {
    Field field;
    const char* title;  // UTF-8
    int width;          // pixels, as the list starts
};

inline constexpr std::array<ListColumn, 5> kListColumns = {{
    {Field::File, "Файл", 88},
    {Field::Count, "Количество", 94},
    {Field::Format, "Формат", 94},
    {Field::Param, "Как печатать", 92},
    {Field::Paper, "Тип бумаги", 85},
}};

inline constexpr int kFieldColumnCount = static_cast<int>(kListColumns.size());
// The row's price: its count times its format's Cost (order/price.h).
inline constexpr int kPriceColumn = kFieldColumnCount;
inline constexpr const char* kPriceTitle = "Цена";
inline constexpr int kListColumnCount = kFieldColumnCount + 1;

// Whether a column shows a field of the row (every column but the price).
constexpr bool isFieldColumn(int column) {
    return column >= 0 && column < kFieldColumnCount;
}
// The field a column shows; column must be a field column.
constexpr Field columnField(int column) {
    return kListColumns.at(static_cast<std::size_t>(column)).field;
}

}  // namespace order
