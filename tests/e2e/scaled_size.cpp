// Prints the client size a window gets on this display: "main" (532 x 396 designed at 120 dpi
// with a 14 px MS Sans Serif font), "dialog" (246 x 235 at 96 dpi, 11 px) or "credits"
// (592 x 338 at 120 dpi, 13 px Arial).
#include "scaling.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* which = argc > 1 ? argv[1] : "main";
    struct Design {
        const char* name;
        WindowFont font;
        DesignDensity density;
        int width, height;
    };
    const Design designs[] = {
        {"main", {QStringLiteral("MS Sans Serif"), 14}, kDesign120, 532, 396},
        {"dialog", {QStringLiteral("MS Sans Serif"), 11}, kDesign96, 246, 235},
        {"credits", {QStringLiteral("Arial"), 13}, kDesign120, 592, 338},
    };
    for (const Design& d : designs) {
        if (std::strcmp(d.name, which) != 0)
            continue;
        const Scaling s = Scaling::ForScreen(d.font, d.density, QGuiApplication::primaryScreen());
        std::printf("%d %d\n", s(d.width), s(d.height));
        return 0;
    }
    return 2;
}
