/*
 * Draws into the pixel array and records damage as flags on 16 x 16 tiles, which takeDirty later
 * merges into rectangles and clears. Fills and clears mark their whole area, even where the colour
 * stays the same.
 */
#include "platform/framebuffer.h"

#include <algorithm>
#include <cstring>

namespace tesserak::platform {

void Framebuffer::fill(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  // Nothing is left after clipping, or the corners came in reversed; going on would give memset a
  // wrong length.
  if (x2 < x1 || y2 < y1) return;
  for (int y = y1; y <= y2; ++y) {
    std::memset(&pixels_[index(x1, y)], colour, static_cast<std::size_t>(x2 - x1 + 1));
  }
  markDirty(x1, y1, x2, y2);
}

void Framebuffer::clear(std::uint8_t colour) {
  pixels_.fill(colour);
  markAllDirty();
}

void Framebuffer::markDirty(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  if (x2 < x1 || y2 < y1) return;
  for (int ty = y1 / kTile; ty <= y2 / kTile; ++ty) {
    for (int tx = x1 / kTile; tx <= x2 / kTile; ++tx) {
      bool& t = dirtyTiles_[static_cast<std::size_t>(ty * kTilesX + tx)];
      // Counting a tile only on its first mark keeps dirtyCount_ equal to the number of set flags,
      // which dirty() relies on.
      if (!t) {
        t = true;
        ++dirtyCount_;
      }
    }
  }
}

std::vector<Rect> Framebuffer::takeDirty() {
  std::vector<Rect> rects;
  if (dirtyCount_ == 0) return rects;
  // Runs of dirty tiles per tile row; a run that repeats the span of the run
  // just above it extends that rectangle downwards.
  std::vector<Rect> open;  // rectangles that end on the previous tile row
  for (int ty = 0; ty < kTilesY; ++ty) {
    std::vector<Rect> next;
    int tx = 0;
    while (tx < kTilesX) {
      if (!dirtyTiles_[static_cast<std::size_t>(ty * kTilesX + tx)]) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end + 1 < kTilesX && dirtyTiles_[static_cast<std::size_t>(ty * kTilesX + end + 1)]) ++end;
      // Tiles 2 and 3 of row 0 give x 32 to 63, y 0 to 15; the same run in row 1 stretches it to y
      // 31.
      Rect run{tx * kTile, ty * kTile, (end + 1) * kTile - 1, (ty + 1) * kTile - 1};
      auto above = std::find_if(open.begin(), open.end(),
                                [&](const Rect& r) { return r.x1 == run.x1 && r.x2 == run.x2; });
      if (above != open.end()) {
        above->y2 = run.y2;
        next.push_back(*above);
        open.erase(above);
      } else {
        next.push_back(run);
      }
      tx = end + 1;
    }
    // Whatever is still open found no matching run on this row, so it cannot grow further.
    rects.insert(rects.end(), open.begin(), open.end());
    open = std::move(next);
  }
  rects.insert(rects.end(), open.begin(), open.end());
  dirtyTiles_.fill(false);
  dirtyCount_ = 0;
  return rects;
}

}  // namespace tesserak::platform
