// The 640 x 480 screen of colour numbers, with the damage since the last present.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tesserak::platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// An inclusive pixel rectangle.
struct Rect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const { return x2 < x1 || y2 < y1; }
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
};

// The smallest rectangle that holds both; either may be empty.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

class Framebuffer {
 public:
  Framebuffer() { clear(0); }

  static bool onScreen(int x, int y) {
    return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight;
  }

  std::uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
  // Writes one pixel; coordinates outside the screen are ignored.
  void set(int x, int y, std::uint8_t colour) {
    if (!onScreen(x, y)) return;
    std::uint8_t& p = pixels_[index(x, y)];
    if (p == colour) return;
    p = colour;
    markDirty(x, y, x, y);
  }
  // Fills the part of the rectangle that lies on the screen.
  void fill(int x1, int y1, int x2, int y2, std::uint8_t colour);
  void clear(std::uint8_t colour);

  const std::uint8_t* row(int y) const { return &pixels_[index(0, y)]; }
  std::uint8_t* mutableRow(int y) { return &pixels_[index(0, y)]; }

  // Damage bookkeeping, in tiles of kTile x kTile pixels.
  void markDirty(int x1, int y1, int x2, int y2);
  void markAllDirty() { markDirty(0, 0, kScreenWidth - 1, kScreenHeight - 1); }
  bool dirty() const { return dirtyCount_ != 0; }
  // The damaged area as a few rectangles (clipped to the screen), and the damage cleared.
  std::vector<Rect> takeDirty();

  static constexpr int kTile = 16;
  static constexpr int kTilesX = kScreenWidth / kTile;
  static constexpr int kTilesY = kScreenHeight / kTile;

 private:
  static std::size_t index(int x, int y) {
    return static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x);
  }

  std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels_{};
  std::array<bool, kTilesX * kTilesY> dirtyTiles_{};
  int dirtyCount_ = 0;
};

}  // namespace tesserak::platform
