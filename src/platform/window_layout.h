// Where the 640 x 480 picture lies in a window and how it is scaled there:
// a whole scale (each screen pixel a square of window pixels), or "sharp"
// scaling, which enlarges the picture to the next whole scale and then shrinks
// it smoothly to the largest 4:3 size that fits, so that it fills a screen
// that no whole scale fills without blurring more than the cells' edges.
#pragma once

#include "platform/framebuffer.h"

namespace tesserak::platform {

enum class Scaling {
  kWhole,  // the largest whole scale, at least 1
  kFill,   // whole where that fills at least 90% of the largest 4:3 picture that fits, else sharp
  kSharp,  // the largest 4:3 picture that fits: a whole scale where it is one, else sharp
};

// The scaling for a window, from the value of TESSERAK_SCALE ("whole",
// "sharp", or unset or anything else for the default: whole in a window, fill
// in full screen).
Scaling ScalingFor(const char* setting, bool fullScreen);

struct Layout {
  // Whole: window pixels per screen pixel. Sharp: the whole scale the picture
  // is enlarged to before it is shrunk to width x height.
  int scale = 1;
  int offsetX = 0, offsetY = 0;  // the picture's top-left corner in the window
  int width = kScreenWidth, height = kScreenHeight;  // the picture's size in the window
  bool sharp = false;
};
Layout LayoutFor(int windowWidth, int windowHeight, Scaling scaling = Scaling::kWhole);

// A window position mapped to the screen pixel under it, clamped to 0..639 x
// 0..479. A window pixel shows the screen pixel under its middle, which is
// also the one whose colour dominates it when the picture is smoothed.
void WindowToScreen(const Layout& layout, int wx, int wy, int& x, int& y);

// Window pixels first..last (both included) along one axis.
struct Span {
  int first = 0, last = -1;
  bool empty() const { return last < first; }
};
// The window columns that show screen column x, and the rows that show screen
// row y: the window pixels WindowToScreen maps to it.
Span WindowColumns(const Layout& layout, int x);
Span WindowRows(const Layout& layout, int y);

}  // namespace tesserak::platform
