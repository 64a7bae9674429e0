#include "platform/sharp_scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tesserak::platform {
namespace {

// p and q mixed with q's share w in 256ths, each 8-bit channel on its own.
inline std::uint32_t Mix(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb = (((p & 0xFF00FF) * v + (q & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
  const std::uint32_t ag = ((((p >> 8) & 0xFF00FF) * v + ((q >> 8) & 0xFF00FF) * w + 0x800080)) & 0xFF00FF00;
  return rb | ag;
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int size, int pixels, int scale) {
  std::vector<Tap> taps(static_cast<std::size_t>(size));
  const long long enlarged = static_cast<long long>(pixels) * scale;
  for (int o = 0; o < size; ++o) {
    // The middle of window pixel o in enlarged pixels, from the first one's
    // middle, times 2 * size: (o + 1/2) * enlarged / size - 1/2.
    const long long position = (2LL * o + 1) * enlarged - size;
    const long long whole = position / (2LL * size), part = position % (2LL * size);
    Tap& t = taps[static_cast<std::size_t>(o)];
    t.a = t.b = static_cast<int>(whole / scale);
    // Between the last enlarged pixel of one screen pixel and the first of the next.
    if (whole % scale == scale - 1 && whole + 1 < enlarged && part != 0) {
      t.b = t.a + 1;
      t.weight = static_cast<std::uint32_t>((part * 256 + size) / (2LL * size));
    }
  }
  return taps;
}

void SharpScaler::setLayout(const Layout& layout) {
  layout_ = layout;
  columns_ = Taps(layout.width, kScreenWidth, layout.scale);
  rows_ = Taps(layout.height, kScreenHeight, layout.scale);
}

Rect SharpScaler::reach(const Rect& r) const {
  // A window pixel blends the screen pixel under its middle with at most a
  // neighbour, so it lies in the spans of r widened by one.
  const Span left = WindowColumns(layout_, std::max(0, r.x1 - 1));
  const Span right = WindowColumns(layout_, std::min(kScreenWidth - 1, r.x2 + 1));
  const Span top = WindowRows(layout_, std::max(0, r.y1 - 1));
  const Span bottom = WindowRows(layout_, std::min(kScreenHeight - 1, r.y2 + 1));
  return Rect{left.first, top.first, right.last, bottom.last};
}

void SharpScaler::buildLine(const Framebuffer& screen, const std::array<std::uint32_t, 16>& colours, int y, int x1,
                            int x2, std::vector<std::uint32_t>& line) const {
  const std::uint8_t* src = screen.row(y);
  line.resize(static_cast<std::size_t>(x2 - x1 + 1));
  const Tap* tap = columns_.data() + (x1 - layout_.offsetX);
  for (std::uint32_t& out : line) {
    const std::uint8_t a = src[tap->a] & 15, b = src[tap->b] & 15;
    out = a == b ? colours[a] : Mix(colours[a], colours[b], tap->weight);
    ++tap;
  }
}

void SharpScaler::draw(const Framebuffer& screen, const std::array<std::uint32_t, 16>& colours, const Rect& window,
                       std::uint8_t* pixels, int pitch) {
  if (window.empty()) return;
  int upperRow = -1, lowerRow = -1;
  const std::size_t count = static_cast<std::size_t>(window.width());
  for (int wy = window.y1; wy <= window.y2; ++wy) {
    const Tap& t = rows_[static_cast<std::size_t>(wy - layout_.offsetY)];
    if (upperRow != t.a) {
      if (lowerRow == t.a) {
        std::swap(upper_, lower_);
        std::swap(upperRow, lowerRow);
      } else {
        buildLine(screen, colours, t.a, window.x1, window.x2, upper_);
        upperRow = t.a;
      }
    }
    auto* out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(wy) * pitch) + window.x1;
    if (t.weight == 0) {
      std::memcpy(out, upper_.data(), count * 4);
      continue;
    }
    if (lowerRow != t.b) {
      buildLine(screen, colours, t.b, window.x1, window.x2, lower_);
      lowerRow = t.b;
    }
    const std::uint32_t* up = upper_.data();
    const std::uint32_t* low = lower_.data();
    for (std::size_t i = 0; i < count; ++i) out[i] = Mix(up[i], low[i], t.weight);
  }
}

}  // namespace tesserak::platform
