/*
 * Turns a zoom step into a pixel size through a percentage table indexed from kSmallest.
 */
#include "zoom_steps.h"

#include <algorithm>
#include <array>

namespace zoom_steps {

namespace {

constexpr std::array<int, kLargest - kSmallest + 1> kPercent = {50,  67,  75,  80,  90,  100, 110,
                                                                125, 150, 175, 200, 250, 300};
static_assert(kPercent[-kSmallest] == 100, "step 0 is the text's own size");

} // namespace

int Clamp(int step) {
    return std::clamp(step, kSmallest, kLargest);
}

int PixelSize(int basePixels, int step) {
    const long long percent = kPercent[static_cast<std::size_t>(Clamp(step) - kSmallest)];
    // Adding 50 before dividing rounds halves up for positive sizes: 15 pixels at step 1 (110)
    // gives 1700 / 100 = 17.
    return static_cast<int>(std::max(1LL, (basePixels * percent + 50) / 100));
}

} // namespace zoom_steps
