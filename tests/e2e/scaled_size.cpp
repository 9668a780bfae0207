// Prints the client size the design gives a window on this display, in the screen's own pixels:
// "main", "dialog" or "credits". The design's sizes and fonts are written here, and scaled by the
// tests' own rule at the screen's density (on a desktop scaled by a fraction, Qt's logical density
// times its device pixel ratio: Xft.dpi).
#include "design_scale.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* which = argc > 1 ? argv[1] : "main";
    struct Window {
        const char* name;
        const char* family;
        int fontPixels, dpi, textHeight, width, height;
    };
    const Window windows[] = {
        {"main", "MS Sans Serif", 14, 120, 16, 532, 396},
        {"dialog", "MS Sans Serif", 11, 96, 13, 246, 235},
        {"credits", "Arial", 13, 120, 16, 592, 338},
    };
    for (const Window& w : windows) {
        if (std::strcmp(w.name, which) != 0)
            continue;
        const QScreen* screen = QGuiApplication::primaryScreen();
        const DesignScale s = ScaleFor(QString::fromLatin1(w.family), w.fontPixels, w.dpi, w.textHeight,
                                       screen->logicalDotsPerInch() * screen->devicePixelRatio());
        std::printf("%d %d\n", s(w.width), s(w.height));
        return 0;
    }
    return 2;
}
