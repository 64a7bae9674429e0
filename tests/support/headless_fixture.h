// A platform on the headless backend, in graphics mode, for tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "headless_backend.h"
#include "platform.h"

namespace tesserak::testing {

class HeadlessPlatform {
 public:
  explicit HeadlessPlatform(platform::HeadlessBackend::Options options = {}) {
    auto backend = std::make_unique<platform::HeadlessBackend>(std::move(options));
    backend_ = backend.get();
    platform_ = std::make_unique<platform::Platform>(std::move(backend));
  }
  // Registers the built-in driver and small font and enters graphics mode.
  void enterGraphics() {
    platform_->registerDriver();
    platform_->registerFont(platform::Font::kSmall);
    platform_->enterGraphicsMode(platform::display::kVga, platform::display::kVgaHi, " ");
  }

  platform::Platform& platform() { return *platform_; }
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

 private:
  platform::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<platform::Platform> platform_;
};

}  // namespace tesserak::testing
