/*
 * Checks the arithmetic that places a picture on a canvas, using hand-worked numbers. Each
 * Placement is left, top, width, height and a flag, and a negative offset means the picture
 * overhangs the canvas and is cut. In these cases the flag is false only for borderless prints.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "images/layout.h"

using images::Placement;
using images::placePicture;
using images::ScaleImage;
using images::TScaleSize;

TEST(ScaleImage, FitsTheBoxEnlargingAndWidthFirstOnEqualRatios) {
    // A picture smaller than the box is enlarged: 800 × 600 in 1600 × 1600 scales by 2 to 1600 ×
    // 1200.
    EXPECT_EQ(ScaleImage(1600, 1600, 800, 600), (TScaleSize{1600, 1200}));
    EXPECT_EQ(ScaleImage(1600, 1600, 2000, 2000), (TScaleSize{1600, 1600}));
    // 1800/3000 is 0.6 but 1200/2500 is 0.48, so the height limits, and 3000 × 0.48 gives 1440.
    EXPECT_EQ(ScaleImage(1800, 1200, 3000, 2500), (TScaleSize{1440, 1200}));
    // 1800/3001 is just under 0.6, so the width limits, and 2000 × 1800 / 3001 ≈ 1199.6 becomes
    // 1199, not 1200.
    EXPECT_EQ(ScaleImage(1800, 1200, 3001, 2000), (TScaleSize{1800, 1199}));  // truncated
    EXPECT_EQ(ScaleImage(1600, 1600, 3000, 2000), (TScaleSize{1600, 1066}));
}

// One row of the suite. how is passed unchanged as the mode string, and name is what PrintTo shows
// for the row.
struct LayoutCase {
    const char* name;
    int width;
    int height;
    const char* how;
    Placement expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, OnA1800By1200Canvas) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(placePicture({1800, 1200}, c.width, c.height, QString::fromUtf8(c.how)), c.expected);
}

// Bordered prints fit and centre: 4000 × 2000 becomes 1800 × 900 with (1200 − 900) / 2 = 150
// above. Borderless prints fill: 2400 × 1200 at −300. The prepared mode keeps the pixels and
// centres them, and any other spelling falls back to it. The half offsets −99.5, 1.5 and 2.5 give
// −100, 2 and 2, which matches rounding halves to even.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(
        LayoutCase{"same ratio", 3000, 2000, "С полями", {0, 0, 1800, 1200, true}},
        LayoutCase{
            "wide: bands above and below", 4000, 2000, "С полями", {0, 150, 1800, 900, true}},
        LayoutCase{
            "tall: bands left and right", 3000, 2500, "С полями", {180, 0, 1440, 1200, true}},
        LayoutCase{"one white row at the bottom", 3001, 2000, "С полями", {0, 0, 1800, 1199, true}},
        LayoutCase{"without borders cuts the sides",
                   4000,
                   2000,
                   "Без полей",
                   {-300, 0, 2400, 1200, false}},
        LayoutCase{
            "as is, cut and banded", 2000, 1000, "Подготовленный", {-100, 100, 2000, 1000, true}},
        LayoutCase{"as is, -99.5 rounds to -100",
                   1999,
                   1000,
                   "Подготовленный",
                   {-100, 100, 1999, 1000, true}},
        LayoutCase{"other case is as is", 2000, 1000, "с полями", {-100, 100, 2000, 1000, true}},
        LayoutCase{
            "other spacing is as is", 2000, 1000, "Без  полей", {-100, 100, 2000, 1000, true}},
        LayoutCase{
            "odd leftover of 3: 2 before", 1800, 1197, "Подготовленный", {0, 2, 1800, 1197, true}},
        LayoutCase{"odd leftover of 5: 2 before",
                   1800,
                   1195,
                   "Подготовленный",
                   {0, 2, 1800, 1195, true}}));

// 1800 × 0.53333336 and 1200 × 0.53333336 give a 960 × 640 canvas. The 1600 × 1066 picture then
// fits by width at 0.6, and 1066 × 0.6 = 639.6 becomes 639.
TEST(Layout, PreviewScale) {
    formats::TFormatsRecord format;
    format.Width_px = 1800;
    format.Height_px = 1200;
    const float proportion = 1600.0f / 3000.0f;
    EXPECT_FLOAT_EQ(proportion, 0.53333336f);
    const TScaleSize canvas = images::canvasSize(format, proportion);
    EXPECT_EQ(canvas, (TScaleSize{960, 640}));
    EXPECT_EQ(placePicture(canvas, 1600, 1066, QStringLiteral("С полями")),
              (Placement{0, 0, 960, 639, true}));
}

// A borderless picture kept at crop along the axis on which it overhangs: 0 its left or
// top edge, 1 its right or bottom edge, the centre as always at 0.5; out of range held.
TEST(BorderlessLayout, APictureIsKeptWhereTheCropSays) {
    struct Case {
        const char* name;
        TScaleSize canvas;
        int width, height;
        double crop;
        Placement expected;
    };
    // The offset is crop times the overhang: 2400 − 1800 = 600, so 0.25 gives −150. On the tall
    // canvas the picture fills 2700 wide, so crop 1 gives −1500.
    const std::vector<Case> cases = {
        {"wide picture, left edge", {1800, 1200}, 4000, 2000, 0.0, {0, 0, 2400, 1200, false}},
        {"wide picture, centre", {1800, 1200}, 4000, 2000, 0.5, {-300, 0, 2400, 1200, false}},
        {"wide picture, right edge", {1800, 1200}, 4000, 2000, 1.0, {-600, 0, 2400, 1200, false}},
        {"wide picture, a quarter", {1800, 1200}, 4000, 2000, 0.25, {-150, 0, 2400, 1200, false}},
        {"tall picture, top edge", {1800, 1200}, 3000, 2500, 0.0, {0, 0, 1800, 1500, false}},
        {"tall picture, bottom edge", {1800, 1200}, 3000, 2500, 1.0, {0, -300, 1800, 1500, false}},
        {"tall canvas, right edge", {1200, 1800}, 3000, 2000, 1.0, {-1500, 0, 2700, 1800, false}},
        {"past the end is held", {1800, 1200}, 4000, 2000, 7.0, {-600, 0, 2400, 1200, false}},
        {"no number is the centre",
         {1800, 1200},
         4000,
         2000,
         std::nan(""),
         {-300, 0, 2400, 1200, false}},
        {"bordered prints ignore it", {1800, 1200}, 4000, 2000, 0.0, {0, 150, 1800, 900, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode follows the expected flag, so the last case runs bordered, and its crop of 0
        // still leaves centred bands.
        const QString how =
            c.expected.fill ? QStringLiteral("С полями") : QStringLiteral("Без полей");
        EXPECT_EQ(placePicture(c.canvas, c.width, c.height, how, c.crop), c.expected);
    }
    // The default is the centre, exactly.
    EXPECT_EQ(placePicture({1800, 1200}, 4001, 2000, QStringLiteral("Без полей")),
              placePicture({1800, 1200}, 4001, 2000, QStringLiteral("Без полей"), 0.5));
}
