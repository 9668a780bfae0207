#pragma once

// The sizes the editor's text can be zoomed to, as steps from its own size (step 0): the usual
// percentages of a browser, from half to three times the size.
namespace zoom_steps {

inline constexpr int kSmallest = -5;
inline constexpr int kLargest = 7;

// step, brought into kSmallest ... kLargest.
int Clamp(int step);

// The pixel size of a font of basePixels at step (clamped), rounded to the nearest pixel and never
// below 1.
int PixelSize(int basePixels, int step);

} // namespace zoom_steps
