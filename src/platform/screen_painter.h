// The screen painted into a host's picture (a window's surface, a canvas's
// pixels): screen rectangles turned into host pixels through the colours of
// the 16 drawing colours, at the layout's whole scale or sharp scaled
// (window_layout.h), and our arrow pointer drawn over them. Every backend that
// shows the screen paints it so.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/sharp_scaler.h"
#include "platform/window_layout.h"

namespace tesserak::platform {

// Rows of host pixels of 2, 3 or 4 bytes (little-endian values), row 0 at
// `pixels`, `pitch` bytes from one row to the next.
struct HostBuffer {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0, height = 0;
  int bytesPerPixel = 4;
};

class ScreenPainter {
 public:
  // Where the picture lies in the buffer; a sharp layout needs pixels of 4
  // bytes with 8 bits a channel.
  void setLayout(const Layout& layout);
  const Layout& layout() const { return layout_; }
  // Drawing colour c as a host pixel value, for the paints from now on.
  void setColours(const std::array<std::uint32_t, 16>& colours) { colours_ = colours; }

  // Paints screen rectangle r; returns the buffer pixels it changed, clipped
  // to the buffer (empty when none of r shows in it).
  Rect paint(const Framebuffer& screen, const Rect& r, const HostBuffer& buffer);

  // Draws the pointer with its hot spot on screen pixel (x, y) over what is
  // painted; returns the buffer pixels it changed, clipped to the buffer.
  Rect paintPointer(int x, int y, const HostBuffer& buffer);
  // Whether the pointer is drawn, and the screen area it covers: painting
  // that area again takes it off. A full repaint forgets it.
  bool pointerDrawn() const { return pointerDrawn_; }
  Rect drawnPointerArea() const;
  void forgetPointer() { pointerDrawn_ = false; }

 private:
  Rect paintWhole(const Framebuffer& screen, const Rect& r, const HostBuffer& buffer);
  Rect paintSharp(const Framebuffer& screen, const Rect& r, const HostBuffer& buffer);

  Layout layout_;
  SharpScaler sharp_;  // for a sharp layout
  std::array<std::uint32_t, 16> colours_{};
  std::vector<std::uint32_t> row_;
  bool pointerDrawn_ = false;
  int pointerX_ = 0, pointerY_ = 0;
};

}  // namespace tesserak::platform
