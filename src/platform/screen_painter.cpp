/*
 * Turns rectangles of the 16-colour screen into host pixels, clipped to the buffer, and draws the
 * arrow pointer over them. The layout and colours must be set before painting. paint() takes the
 * whole-scale or the sharp path by the layout, and both return the buffer area to be shown. The
 * whole-scale path and the pointer build their pixels in the shared scratch row row_ and write
 * them with StorePixels().
 */
#include "platform/screen_painter.h"

#include <algorithm>
#include <cstring>

#include "platform/pointer.h"

namespace tesserak::platform {
namespace {

void StorePixels(const HostBuffer& buffer, int x, int y, const std::uint32_t* pixels, int count) {
  std::uint8_t* row = buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.pitch;
  const int bpp = buffer.bytesPerPixel;
  switch (bpp) {
    case 4: std::memcpy(row + x * 4, pixels, static_cast<std::size_t>(count) * 4); break;
    case 2: {
      auto* out = reinterpret_cast<std::uint16_t*>(row) + x;
      for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint16_t>(pixels[i]);
      break;
    }
    default: {
      std::uint8_t* out = row + x * bpp;
      for (int i = 0; i < count; ++i, out += bpp) {
        const std::uint32_t v = pixels[i];
        // Copies the low bytes of the value: with 3 bytes a pixel, 0x112233 is stored as 33 22 11.
        std::memcpy(out, &v, static_cast<std::size_t>(bpp));  // little-endian hosts
      }
      break;
    }
  }
}

}  // namespace

void ScreenPainter::setLayout(const Layout& layout) {
  layout_ = layout;
  if (layout.sharp) sharp_.setLayout(layout);
}

Rect ScreenPainter::paint(const Framebuffer& screen, const Rect& r, const HostBuffer& buffer) {
  return layout_.sharp ? paintSharp(screen, r, buffer) : paintWhole(screen, r, buffer);
}

Rect ScreenPainter::paintWhole(const Framebuffer& screen, const Rect& r, const HostBuffer& buffer) {
  const int s = layout_.scale;
  const int cx1 = std::max(0, layout_.offsetX + r.x1 * s);
  const int cy1 = std::max(0, layout_.offsetY + r.y1 * s);
  // With scale 2 and offset 10, screen columns 3 to 4 cover buffer columns 16 up to, but not
  // including, 20.
  const int cx2 = std::min(buffer.width, layout_.offsetX + (r.x2 + 1) * s);  // exclusive
  const int cy2 = std::min(buffer.height, layout_.offsetY + (r.y2 + 1) * s);
  if (cx1 >= cx2 || cy1 >= cy2) return {};
  const int width = cx2 - cx1;
  row_.resize(static_cast<std::size_t>(width));
  int builtRow = -1;
  for (int by = cy1; by < cy2; ++by) {
    const int sy = (by - layout_.offsetY) / s;
    // The s buffer rows of one screen row are identical, so the colours are looked up once and the
    // built row is stored again.
    if (sy != builtRow) {
      const std::uint8_t* src = screen.row(sy);
      std::uint32_t* out = row_.data();
      if (cx1 == layout_.offsetX + r.x1 * s && cx2 == layout_.offsetX + (r.x2 + 1) * s) {
        for (int sx = r.x1; sx <= r.x2; ++sx, out += s) std::fill_n(out, s, colours_[src[sx] & 15]);
      } else {  // cut by the buffer's edge
        // The cut may fall inside a scaled pixel, so each buffer column is mapped back to its
        // screen column instead of writing runs of s.
        for (int bx = cx1; bx < cx2; ++bx) *out++ = colours_[src[(bx - layout_.offsetX) / s] & 15];
      }
      builtRow = sy;
    }
    StorePixels(buffer, cx1, by, row_.data(), width);
  }
  return Rect{cx1, cy1, cx2 - 1, cy2 - 1};
}

Rect ScreenPainter::paintSharp(const Framebuffer& screen, const Rect& r, const HostBuffer& buffer) {
  // The area to redraw comes from the scaler rather than from r times a scale, and is then clipped
  // to the buffer.
  Rect w = sharp_.reach(r);
  w.x1 = std::max(0, w.x1);
  w.y1 = std::max(0, w.y1);
  w.x2 = std::min(buffer.width - 1, w.x2);
  w.y2 = std::min(buffer.height - 1, w.y2);
  if (w.empty()) return {};
  sharp_.draw(screen, colours_, w, buffer.pixels, buffer.pitch);
  return w;
}

Rect ScreenPainter::paintPointer(int x, int y, const HostBuffer& buffer) {
  // The position is kept even if clipping leaves nothing drawn, so that drawnPointerArea() can
  // tell what to repaint.
  pointerDrawn_ = true;
  pointerX_ = x;
  pointerY_ = y;
  Rect changed;
  for (int r = 0; r < kPointerHeight && y + r < kScreenHeight; ++r) {
    for (int c = 0; c < kPointerWidth && x + c < kScreenWidth; ++c) {
      const char cell = kPointerShape[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (cell == '.') continue;
      // Each pointer pixel covers the buffer pixels that show its screen pixel.
      const Span columns = WindowColumns(layout_, x + c), rows = WindowRows(layout_, y + r);
      const int bx1 = std::max(0, columns.first), bx2 = std::min(buffer.width - 1, columns.last);
      const int by1 = std::max(0, rows.first), by2 = std::min(buffer.height - 1, rows.last);
      if (bx1 > bx2 || by1 > by2) continue;
      const std::size_t width = static_cast<std::size_t>(bx2 - bx1 + 1);
      // The row only grows here; paintWhole() sets its own size before each use.
      if (row_.size() < width) row_.resize(width);
      std::fill_n(row_.begin(), width, cell == 'X' ? colours_[0] : colours_[15]);
      for (int by = by1; by <= by2; ++by) StorePixels(buffer, bx1, by, row_.data(), static_cast<int>(width));
      changed = Union(changed, Rect{bx1, by1, bx2, by2});
    }
  }
  return changed;
}

Rect ScreenPainter::drawnPointerArea() const { return PointerArea(pointerX_, pointerY_); }

}  // namespace tesserak::platform
