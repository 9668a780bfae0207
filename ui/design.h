#pragma once

#include "scaling.h"

#include <QRect>
#include <QString>

#include <cstddef>
#include <stdexcept>
#include <string_view>

// The fonts, window sizes and control places the windows are drawn in, in design pixels: the
// windows are built from these. The layout tests keep their own copy of the numbers on purpose.
namespace design {

inline const QString kArial = QStringLiteral("Arial");

inline const WindowDesign kMainWindow{{QStringLiteral("MS Sans Serif"), 14}, kDesign120, 532, 396};
inline const WindowDesign kEncoder{{QStringLiteral("MS Sans Serif"), 11}, kDesign96, 246, 235};
inline const WindowDesign kCredits{{kArial, 13}, kDesign120, 592, 338};

// Where a control sits in its parent, in design pixels; no size where it sizes itself to its text.
struct Place {
    std::string_view name;
    QRect rect;
};

inline constexpr Place kMainWindowPlaces[] = {
    {"Panel1", {0, 0, 532, 41}},
    {"Panel9", {1, 1, 118, 39}},
    {"Panel2", {119, 1, 197, 39}},
    {"Label15", {10, 7, 0, 0}},
    {"Label1", {69, 2, 0, 0}},
    {"Label2", {76, 7, 0, 0}},
    {"txtTexto", {10, 50, 395, 335}},
    {"Panel3", {414, 59, 109, 41}},
    {"Panel5", {414, 98, 109, 41}},
    {"Panel4", {414, 138, 109, 40}},
    {"Panel6", {414, 177, 109, 41}},
    {"Panel7", {414, 217, 109, 40}},
    {"Panel8", {412, 335, 110, 40}},
    // In each command's panel: the word's red initial, then the rest of it.
    {"initial", {6, 5, 0, 0}},
    {"rest", {25, 10, 0, 0}},
};

inline constexpr Place kEncoderPlaces[] = {
    {"Shape1", {0, 0, 246, 235}},
    // Both modes' panels stand in the same place and hold the same controls.
    {"panel", {19, 18, 208, 179}},
    {"title", {1, 1, 206, 24}},
    {"instructions", {16, 42, 169, 63}},
    {"passwordLabel", {24, 114, 0, 0}},
    {"password", {68, 113, 121, 19}},
    {"action", {67, 142, 75, 25}},
    {"btnCancelar", {86, 201, 75, 25}},
};

inline constexpr Place kCreditsPlaces[] = {
    {"Label1", {9, 1, 0, 0}},       {"Label2", {18, 12, 0, 0}},   {"Label10", {16, 48, 0, 0}},
    {"Memo1", {15, 72, 202, 137}},  {"Label7", {272, 48, 0, 0}},  {"Label8", {329, 41, 0, 0}},
    {"Label9", {334, 48, 0, 0}},    {"Label11", {376, 48, 0, 0}}, {"Memo2", {272, 72, 313, 137}},
    {"Label3", {16, 216, 0, 0}},    {"Label4", {16, 240, 0, 0}},  {"Label12", {272, 216, 0, 0}},
    {"Label5", {16, 264, 201, 33}}, {"Label6", {16, 304, 0, 0}},  {"cmdfechar", {510, 304, 75, 25}},
};

// The place a table gives a control. A name it lacks stops the build where the place is a
// constant, and throws elsewhere.
template <std::size_t N> constexpr QRect PlaceOf(const Place (&places)[N], std::string_view name) {
    for (const Place& p : places)
        if (p.name == name)
            return p.rect;
    throw std::out_of_range("no design place for this control");
}

} // namespace design
