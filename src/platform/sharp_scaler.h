// The picture of a sharp layout (window_layout.h): each window pixel is the
// linear blend, at its middle, of the picture enlarged to the layout's whole
// scale, that is of at most two neighbouring screen pixels along each axis.
// Any part of the window can be drawn, so a present converts only what its
// damage reaches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/window_layout.h"

namespace tesserak::platform {

class SharpScaler {
 public:
  void setLayout(const Layout& layout);

  // The window pixels (inclusive, inside the picture) whose colour depends on
  // the screen rectangle r.
  Rect reach(const Rect& r) const;

  // Draws window pixels x1..x2 x y1..y2 (inclusive, inside the picture) into
  // 32-bit pixels of 8 bits a channel, in any order, whose row 0 begins at
  // `pixels`; colours[c] is colour c in that format.
  void draw(const Framebuffer& screen, const std::array<std::uint32_t, 16>& colours, const Rect& window,
            std::uint8_t* pixels, int pitch);

 private:
  // What a window column or row shows: screen pixels a and b, b's share in
  // 256ths (0 when it shows a alone).
  struct Tap {
    int a = 0, b = 0;
    std::uint32_t weight = 0;
  };
  static std::vector<Tap> Taps(int size, int pixels, int scale);
  // Screen row y across window columns x1..x2, blended along the row.
  void buildLine(const Framebuffer& screen, const std::array<std::uint32_t, 16>& colours, int y, int x1, int x2,
                 std::vector<std::uint32_t>& line) const;

  Layout layout_;
  std::vector<Tap> columns_, rows_;
  std::vector<std::uint32_t> upper_, lower_;  // the two screen rows a window row blends
};

}  // namespace tesserak::platform
