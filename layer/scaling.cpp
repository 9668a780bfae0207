/*
 * Fits a window drawn for one screen density to the screen it opens on. The font is scaled by
 * density first; its measured height over the design's text height then gives the fraction for
 * positions and sizes. That yields whole screen pixels, which are divided by the device pixel
 * ratio to get Qt's logical ones. ScaleAndCentre moves the window last, because centring needs its
 * final size.
 */
#include "scaling.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// v * n / d, rounded half away from zero, as integer layout arithmetic does it.
int MulDiv(int v, int n, int d) {
    // The product is taken in long long so that it does not overflow an int. Half of d is added
    // away from zero before the truncating division: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives
    // -3. d must be positive.
    const long long p = static_cast<long long>(v) * n;
    const long long q = (p >= 0 ? p + d / 2 : p - d / 2) / d;
    return static_cast<int>(q);
}

} // namespace

QFont DesignFont(const QString& family, int pixelHeight, bool bold) {
    QFont f(family);
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}

void SetFontPixels(QFont& font, qreal pixels, qreal logicalDotsPerInch) {
    const long whole = std::lround(pixels);
    // 12.8 pixels at 96 dots per inch become 9.6 points. Without a usable density the height is
    // rounded to a whole pixel, at least 1, since Qt refuses a size of zero.
    if (std::abs(pixels - static_cast<qreal>(whole)) < 1e-6 || logicalDotsPerInch <= 0)
        font.setPixelSize(std::max(1, static_cast<int>(whole)));
    else
        font.setPointSizeF(pixels * 72 / logicalDotsPerInch);
}

// windowFont_ must stay declared before numerator_, which measures it. A 16 pixel font drawn at
// 96, on a screen reporting 96 with a ratio of 1.25, becomes 16 * 96 * 1.25 / 96 = 20 pixels.
Scaling::Scaling(const WindowFont& windowFont, DesignDensity design, qreal screenDotsPerInch, qreal devicePixelRatio)
    : windowFont_(DesignFont(windowFont.family,
                             std::max(1, static_cast<int>(std::lround(windowFont.pixelHeight * screenDotsPerInch *
                                                                      devicePixelRatio / design.dotsPerInch))))),
      numerator_(QFontMetrics(windowFont_).height()), denominator_(design.textHeight),
      logicalDotsPerInch_(screenDotsPerInch), ratio_(devicePixelRatio > 0 ? devicePixelRatio : 1) {}

Scaling Scaling::ForScreen(const WindowFont& windowFont, DesignDensity design, const QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Scaling(windowFont, design, design.dotsPerInch);
    return Scaling(windowFont, design, screen->logicalDotsPerInch(), screen->devicePixelRatio());
}

Scaling Scaling::ForScreen(const WindowDesign& design, const QScreen* screen) {
    return ForScreen(design.font, design.density, screen);
}

int Scaling::ScreenPixels(int designPixels) const {
    return MulDiv(designPixels, numerator_, denominator_);
}

int Scaling::operator()(int designPixels) const {
    const int pixels = ScreenPixels(designPixels);
    return ratio_ == 1 ? pixels : static_cast<int>(std::lround(pixels / ratio_));
}

qreal Scaling::FontPixels(int designPixels) const {
    return std::max(1, ScreenPixels(designPixels)) / ratio_;
}

// Geometry is read and written back in place, so a second call would scale the children again.
void Scaling::Apply(QWidget* window, int designClientWidth, int designClientHeight) const {
    const auto& self = *this;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isWindow())
            continue;
        const QRect g = child->geometry();
        child->setGeometry(self(g.x()), self(g.y()), self(g.width()), self(g.height()));
        if (child->testAttribute(Qt::WA_SetFont)) {
            QFont f = child->font();
            // pixelSize() is -1 for a font set in points, which is left as it is.
            if (f.pixelSize() > 0) {
                SetFontPixels(f, FontPixels(f.pixelSize()), logicalDotsPerInch_);
                child->setFont(f);
            }
        }
    }
    QFont f = window->font();
    f.setFamily(windowFont_.family());
    // windowFont_ is already scaled, so only the ratio is divided out.
    SetFontPixels(f, windowFont_.pixelSize() / ratio_, logicalDotsPerInch_);
    // Children with fonts of their own keep them; the rest inherit the rescaled window font.
    window->setFont(f);
    // Labels that size themselves do so again in their scaled font, their own or the window's.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->property("autoSize").toBool())
            label->adjustSize();
    window->setFixedSize(self(designClientWidth), self(designClientHeight));
}

Scaling ScaleAndCentre(QWidget* window, const WindowDesign& design) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const Scaling scaling = Scaling::ForScreen(design, screen);
    scaling.Apply(window, design.clientWidth, design.clientHeight);
    // The size is fixed from here on, so what the window still adjusts inside it keeps it centred.
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
    return scaling;
}
