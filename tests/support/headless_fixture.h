// A platform on the headless backend, in graphics mode, for tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/fonts.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace tesserak::testing {

class HeadlessPlatform {
 public:
  explicit HeadlessPlatform(platform::HeadlessBackend::Options options = {}, platform::Platform::Options pc = {}) {
    auto backend = std::make_unique<platform::HeadlessBackend>(std::move(options));
    backend_ = backend.get();
    platform_ = std::make_unique<platform::Platform>(std::move(backend), pc);
  }
  // Registers the built-in driver and small font and enters graphics mode.
  void enterGraphics() {
    platform_->registerDriver();
    platform_->registerFont(platform::Font::kSmall);
    platform_->enterGraphicsMode(platform::display::kVga, platform::display::kVgaHi, " ");
  }

  platform::Platform& platform() { return *platform_; }
  const platform::Platform& platform() const { return *platform_; }
  platform::HeadlessBackend& script() { return *backend_; }
  int pixel(int x, int y) const { return platform_->screen().at(x, y); }
  // Pixels of the inclusive rectangle that have the colour.
  int count(int x1, int y1, int x2, int y2, int colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += pixel(x, y) == colour;
    return n;
  }
  bool allOf(int x1, int y1, int x2, int y2, int colour) const {
    return count(x1, y1, x2, y2, colour) == (x2 - x1 + 1) * (y2 - y1 + 1);
  }
  // The smallest rectangle holding every pixel of the colour inside the
  // inclusive rectangle; empty() when there is none.
  platform::Rect bounds(int x1, int y1, int x2, int y2, int colour) const {
    platform::Rect r{x2 + 1, y2 + 1, x1 - 1, y1 - 1};
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (pixel(x, y) == colour) {
          r.x1 = std::min(r.x1, x);
          r.y1 = std::min(r.y1, y);
          r.x2 = std::max(r.x2, x);
          r.y2 = std::max(r.y2, y);
        }
    return r.empty() ? platform::Rect{} : r;
  }
  // Whether the 8 x 8 cell at (x, y) shows the font-0 glyph of ch in colour
  // over background (every pixel checked).
  bool cellShows(int x, int y, std::uint8_t ch, int colour, int background) const {
    const platform::Glyph8x8& g = platform::Font8x8()[ch];
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const bool set = (g[static_cast<std::size_t>(r)] & (0x80 >> c)) != 0;
        if (pixel(x + c, y + r) != (set ? colour : background)) return false;
      }
    return true;
  }
  // Fills the whole screen with one colour (leaves the fill colour changed).
  void fillScreen(int colour) {
    platform_->setFillPattern({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, colour);
    platform_->bar(0, 0, platform::kScreenWidth - 1, platform::kScreenHeight - 1);
  }
  // Virtual time since the start, in milliseconds.
  double nowMs() { return static_cast<double>(platform_->now()) / platform::kMillisecond; }

 private:
  platform::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<platform::Platform> platform_;
};

}  // namespace tesserak::testing
