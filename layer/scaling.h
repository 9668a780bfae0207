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
    // height of '0' in that rescaled font, against the designed text height.
    Scaling(const WindowFont& windowFont, DesignDensity design, qreal screenDotsPerInch);
    static Scaling ForScreen(const WindowFont& windowFont, DesignDensity design, const QScreen* screen);
    static Scaling ForScreen(const WindowDesign& design, const QScreen* screen);

    int operator()(int designPixels) const;
    int numerator() const { return numerator_; }
    int denominator() const { return denominator_; }
    const QFont& windowFont() const { return windowFont_; }

    // Every child's position, size and own font, and the window's client size, in one pass.
    void Apply(QWidget* window, int designClientWidth, int designClientHeight) const;

private:
    QFont windowFont_;
    int numerator_;
    int denominator_;
};

// Scales the window to the primary screen, as Scaling::Apply does, and centres it there.
Scaling ScaleAndCentre(QWidget* window, const WindowDesign& design);

// A font as the design names it: family, character height in pixels, weight.
QFont DesignFont(const QString& family, int pixelHeight, bool bold = false);
