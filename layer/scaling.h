#pragma once

#include <QFont>
#include <QString>

class QScreen;
class QWidget;

// Windows are laid out in the pixels of the density they were designed at, then scaled once, when
// created, to the screen they open on.
struct DesignDensity {
    int dotsPerInch; // the density the window was drawn at
    int textHeight;  // the height of '0' in the window font at that density
};
inline constexpr DesignDensity kDesign120{120, 16};
inline constexpr DesignDensity kDesign96{96, 13};

// The window font as designed: family and character height in pixels.
struct WindowFont {
    QString family;
    int pixelHeight;
};

// A window as designed: its font and density, and its client size in design pixels.
struct WindowDesign {
    WindowFont font;
    DesignDensity density;
    int clientWidth;
    int clientHeight;
};

class Scaling {
public:
    // Step one: the window font follows the screen's density. Step two: everything else follows the
    // height of '0' in that rescaled font, against the designed text height. The rule works in the
    // screen's own pixels: a desktop scaled by a fraction (120 dots per inch, where Qt reports 96
    // and a device pixel ratio of 1.25) gets the rule's sizes at 120, which Qt's logical pixels
    // then hold as fractions of a pixel, rounded only once.
    Scaling(const WindowFont& windowFont, DesignDensity design, qreal screenDotsPerInch, qreal devicePixelRatio = 1);
    static Scaling ForScreen(const WindowFont& windowFont, DesignDensity design, const QScreen* screen);
    static Scaling ForScreen(const WindowDesign& design, const QScreen* screen);

    // Design pixels in Qt's logical pixels, the nearest whole one.
    int operator()(int designPixels) const;
    // A font's design height in logical pixels, which may be a fraction where the ratio is one.
    qreal FontPixels(int designPixels) const;
    int numerator() const { return numerator_; }
    int denominator() const { return denominator_; }
    // The window font in the screen's own pixels (Qt's logical ones where the ratio is 1).
    const QFont& windowFont() const { return windowFont_; }

    // Every child's position, size and own font, and the window's client size, in one pass.
    void Apply(QWidget* window, int designClientWidth, int designClientHeight) const;

private:
    // v * numerator / denominator in the screen's pixels, as integer layout arithmetic does it.
    int ScreenPixels(int designPixels) const;

    QFont windowFont_;
    int numerator_;
    int denominator_;
    qreal logicalDotsPerInch_;
    qreal ratio_;
};

// Scales the window to the primary screen, as Scaling::Apply does, and centres it there.
Scaling ScaleAndCentre(QWidget* window, const WindowDesign& design);

// A font as the design names it: family, character height in pixels, weight.
QFont DesignFont(const QString& family, int pixelHeight, bool bold = false);

// Gives font a height of pixels logical pixels: a whole number as pixels, a fraction in points at
// the screen's logical density (Qt takes pixel heights only whole).
void SetFontPixels(QFont& font, qreal pixels, qreal logicalDotsPerInch);
