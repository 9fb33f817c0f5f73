/*
 * Works out print canvas sizes and where a picture lands on them. canvasSize scales a format's
 * pixel size, ScaleImage fits a picture inside a box keeping its shape, and placePicture either
 * fits it with borders, fills the canvas borderless with a chosen crop position, or centres it at
 * its own size. Halves round to even and the integer products are taken in unsigned 32-bit
 * arithmetic, so the results depend on these exact forms.
 */
#include "images/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "order/choices.h"

namespace images {

namespace {

// Round half to even, as the layout's halving needs (-99.5 -> -100, 0.5 -> 0).
int roundEven(long double value) {
    // nearbyintl follows the current rounding mode, by default to nearest with halves to even.
    return static_cast<int>(std::nearbyintl(value));
}

}  // namespace

TScaleSize ScaleImage(qint32 max_width, qint32 max_height, qint32 cur_width, qint32 cur_height) {
    // Whichever ratio is larger limits the fit. A 1000 x 800 box and a 3000 x 2000 picture give
    // tall 2.5 and wide 3, so the width fills and the height is 2000 * 1000 / 3000 = 666.
    const double tall = static_cast<double>(cur_height) / max_height;
    const double wide = static_cast<double>(cur_width) / max_width;
    // The products are 32-bit: wrap as the original did, then truncate toward zero.
    if (tall > wide) {
        // The product wraps modulo 2^32 before becoming signed, and the division truncates toward
        // zero.
        const auto product =
            static_cast<qint32>(static_cast<quint32>(cur_width) * static_cast<quint32>(max_height));
        return {product / cur_height, max_height};
    }
    const auto product =
        static_cast<qint32>(static_cast<quint32>(cur_height) * static_cast<quint32>(max_width));
    return {max_width, product / cur_width};
}

TScaleSize canvasSize(const formats::TFormatsRecord& format, float proportion) {
    // The float is widened before multiplying, so the product is taken in long double.
    const long double scale = proportion;
    return {roundEven(format.Width_px * scale), roundEven(format.Height_px * scale)};
}

Placement placePicture(TScaleSize canvas, qint32 width, qint32 height, const QString& how,
                       double crop) {
    const int cw = canvas.Width;
    const int ch = canvas.Height;
    if (how == order::paramWithBorders()) {
        const TScaleSize fit = ScaleImage(cw, ch, width, height);
        const auto w = static_cast<quint16>(fit.Width);
        const auto h = static_cast<quint16>(fit.Height);
        // The slack is shared on the axis where the canvas is relatively longer. A 1000 x 800
        // canvas with a fit of 1000 x 667 compares 1.25 with 1.499, so the offset is vertical:
        // 66.5 rounds to 66.
        if (static_cast<double>(cw) / ch >= static_cast<double>(w) / h) {
            return {std::abs(roundEven((cw - w) / 2.0L)), 0, w, h, true};
        }
        return {0, std::abs(roundEven((ch - h) / 2.0L)), w, h, true};
    }
    if (how == order::paramBorderless()) {
        // The centre as the halving always was: the same long double product.
        const long double t = std::isnan(crop) ? 0.5L : std::clamp<long double>(crop, 0.0L, 1.0L);
        const double rw = static_cast<double>(width) / cw;
        const double rh = static_cast<double>(height) / ch;
        // The products' low 32 bits divided as unsigned numbers.
        if (rw > rh) {
            const auto w =
                static_cast<quint16>((static_cast<quint32>(width) * static_cast<quint32>(ch)) /
                                     static_cast<quint32>(height));
            return {roundEven((cw - w) * t), 0, w, ch, false};
        }
        const auto h =
            static_cast<quint16>((static_cast<quint32>(height) * static_cast<quint32>(cw)) /
                                 static_cast<quint32>(width));
        return {0, roundEven((ch - h) * t), cw, h, false};
    }
    // Any other choice keeps the picture at its own size, centred; its offsets are negative when
    // it is larger than the canvas.
    return {roundEven((cw - width) / 2.0L), roundEven((ch - height) / 2.0L), width, height, true};
}

}  // namespace images
