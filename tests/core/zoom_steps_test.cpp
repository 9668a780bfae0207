/*
 * Checks the pixel size that a base font size and a zoom step give, first against a table worked
 * out by hand, then by rules that hold over a range. The rules are that a higher step never gives
 * a smaller size and that clamping returns the nearest end step.
 */
#include "zoom_steps.h"

#include <gtest/gtest.h>

namespace {

struct ZoomCase {
    const char* name;
    int base;
    int step;
    int pixels; // base times the step's percentage, rounded by hand
};

const ZoomCase kZoomCases[] = {
    {"ownSize", 17, 0, 17},
    {"oneUp_110percent", 17, 1, 19},   // 18.7
    {"oneDown_90percent", 17, -1, 15}, // 15.3
    {"twoUp_125percent", 20, 2, 25},   // 25
    {"largest_300percent", 17, 7, 51}, // 51
    {"pastLargest_staysThere", 17, 20, 51},
    {"smallest_50percent", 17, -5, 9}, // 8.5 rounds up
    {"pastSmallest_staysThere", 17, -9, 9},
    {"twoThirds_67percent", 21, -4, 14}, // 14.07
    {"tinyFont_neverBelowOnePixel", 1, -5, 1},
};

class ZoomSteps : public testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomSteps, pixelSize) {
    const ZoomCase& c = GetParam();
    // Steps such as 20 and -9 go in unclamped, so PixelSize must itself hold them to the end
    // steps: 17 at step 20 gives 51, as at step 7.
    EXPECT_EQ(zoom_steps::PixelSize(c.base, c.step), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomSteps, testing::ValuesIn(kZoomCases),
                         [](const testing::TestParamInfo<ZoomCase>& i) { return std::string(i.param.name); });

// Each step up is at least as large as the one below, so zooming in never shrinks the text.
TEST(ZoomStepsOrder, neverShrinksGoingUp) {
    // Small bases matter most, as rounding makes neighbouring steps equal there; hence LE, not LT.
    // The step loop ends before kLargest because it looks at step + 1.
    for (int base = 1; base <= 64; ++base)
        for (int step = zoom_steps::kSmallest; step < zoom_steps::kLargest; ++step) {
            SCOPED_TRACE(testing::Message() << "base " << base << " step " << step);
            EXPECT_LE(zoom_steps::PixelSize(base, step), zoom_steps::PixelSize(base, step + 1));
        }
}

TEST(ZoomStepsOrder, clampKeepsStepsInRange) {
    EXPECT_EQ(zoom_steps::Clamp(zoom_steps::kLargest + 1), zoom_steps::kLargest);
    EXPECT_EQ(zoom_steps::Clamp(zoom_steps::kSmallest - 1), zoom_steps::kSmallest);
    EXPECT_EQ(zoom_steps::Clamp(0), 0);
}

} // namespace
