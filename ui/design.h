#pragma once

#include "scaling.h"

#include <QString>

// The fonts and window sizes the windows are drawn in, in design pixels: the windows are built
// from these, and the layout checks scale them to the screen.
namespace design {

inline const QString kArial = QStringLiteral("Arial");

inline const WindowDesign kMainWindow{{QStringLiteral("MS Sans Serif"), 14}, kDesign120, 532, 396};
inline const WindowDesign kEncoder{{QStringLiteral("MS Sans Serif"), 11}, kDesign96, 246, 235};
inline const WindowDesign kCredits{{kArial, 13}, kDesign120, 592, 338};

} // namespace design
