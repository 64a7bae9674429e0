/*
 * Fits the 640 x 480 picture into a window and converts between window and screen pixels in
 * integer arithmetic. LayoutFor settles size and offsets, and the mapping functions read them one
 * axis at a time. WindowToScreen and the spans solve the same middle-of-the-pixel rule in opposite
 * directions, so they must change together.
 */
#include "platform/window_layout.h"

#include <algorithm>
#include <string_view>

namespace tesserak::platform {
namespace {

// Rounds down for a negative a too, where plain division goes towards zero: -1 by 4 gives -1. b
// must be positive.
int FloorDiv(long long a, long long b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int CeilDiv(long long a, long long b) { return -FloorDiv(-a, b); }

// Along one axis: the picture of `size` window pixels at `offset` shows
// `pixels` screen pixels; window pixel w shows the one under its middle.
int ScreenPixelAt(int w, int offset, int size, int pixels) {
  const long long middle = 2LL * (w - offset) + 1;  // in half window pixels
  return std::clamp(FloorDiv(middle * pixels, 2LL * size), 0, pixels - 1);
}
// The smallest w whose middle reaches screen pixel p. With 960 window pixels for 640, p = 1 gives
// 1280 / 1280 = 1 and p = 2 gives 3200 / 1280, rounded up to 3, so pixel 1 covers 1..2.
int FirstWindowPixel(int p, int offset, int size, int pixels) {
  return offset + CeilDiv(2LL * p * size - pixels, 2LL * pixels);
}
Span WindowPixels(int p, int offset, int size, int pixels) {
  return {FirstWindowPixel(p, offset, size, pixels), FirstWindowPixel(p + 1, offset, size, pixels) - 1};
}

}  // namespace

Scaling ScalingFor(const char* setting, bool fullScreen) {
  const std::string_view s = setting ? setting : "";
  if (s == "whole") return Scaling::kWhole;
  if (s == "sharp") return Scaling::kSharp;
  return fullScreen ? Scaling::kFill : Scaling::kWhole;
}

Layout LayoutFor(int windowWidth, int windowHeight, Scaling scaling) {
  Layout l;
  l.scale = std::max(1, std::min(windowWidth / kScreenWidth, windowHeight / kScreenHeight));
  // The largest 4:3 picture that fits, 4m x 3m.
  const int m = std::min(windowWidth / 4, windowHeight / 3);
  const int wholeHeight = kScreenHeight * l.scale;
  // At 1920 x 1080, kFill compares 10 * 960 = 9600 with 9 * 1080 = 9720 and goes sharp: 1440 x
  // 1080, with scale 3.
  const bool sharp = (scaling == Scaling::kSharp && 3 * m > wholeHeight) ||
                     (scaling == Scaling::kFill && 10 * wholeHeight < 9 * 3 * m);
  if (sharp) {
    l.width = 4 * m;
    l.height = 3 * m;
    l.scale = (l.height + kScreenHeight - 1) / kScreenHeight;
    l.sharp = true;
  } else {
    l.width = kScreenWidth * l.scale;
    l.height = wholeHeight;
  }
  l.offsetX = (windowWidth - l.width) / 2;
  l.offsetY = (windowHeight - l.height) / 2;
  return l;
}

void WindowToScreen(const Layout& layout, int wx, int wy, int& x, int& y) {
  x = ScreenPixelAt(wx, layout.offsetX, layout.width, kScreenWidth);
  y = ScreenPixelAt(wy, layout.offsetY, layout.height, kScreenHeight);
}

Span WindowColumns(const Layout& layout, int x) { return WindowPixels(x, layout.offsetX, layout.width, kScreenWidth); }
Span WindowRows(const Layout& layout, int y) { return WindowPixels(y, layout.offsetY, layout.height, kScreenHeight); }

}  // namespace tesserak::platform
