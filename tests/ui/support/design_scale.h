#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cmath>

// The windows' scaling rule, worked out here from the design's own numbers so that the layout
// tests do not take their expectations from the program's scaling code. At a screen of another
// density, first the window font's height follows the density (nearest pixel); then every
// position and size follows the text height of that font against the design's text height.
struct DesignScale {
    int fontPixels;       // the window font's height after the first step
    int textHeight;       // the text height in that font
    int designTextHeight; // 16 at 120 dpi, 13 at 96 dpi

    // Nearest pixel; design values are never negative.
    int operator()(int v) const { return (2 * v * textHeight + designTextHeight) / (2 * designTextHeight); }
    QPoint operator()(QPoint p) const { return {(*this)(p.x()), (*this)(p.y())}; }
    QSize operator()(QSize s) const { return {(*this)(s.width()), (*this)(s.height())}; }
    QRect operator()(const QRect& r) const { return {(*this)(r.topLeft()), (*this)(r.size())}; }
};

inline DesignScale ScaleFor(const QString& family, int designFontPixels, int designDpi, int designTextHeight,
                            double screenDpi) {
    const int pixels = std::max(1, static_cast<int>(std::lround(designFontPixels * screenDpi / designDpi)));
    QFont font(family);
    font.setPixelSize(pixels);
    return {pixels, QFontMetrics(font).height(), designTextHeight};
}
