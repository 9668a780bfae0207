// Prints the client size the design gives a window on this display: "main", "dialog" or "credits".
#include "design.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <utility>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* which = argc > 1 ? argv[1] : "main";
    const std::pair<const char*, const WindowDesign&> designs[] = {
        {"main", design::kMainWindow},
        {"dialog", design::kEncoder},
        {"credits", design::kCredits},
    };
    for (const auto& [name, d] : designs) {
        if (std::strcmp(name, which) != 0)
            continue;
        const Scaling s = Scaling::ForScreen(d, QGuiApplication::primaryScreen());
        std::printf("%d %d\n", s(d.clientWidth), s(d.clientHeight));
        return 0;
    }
    return 2;
}
