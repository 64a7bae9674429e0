// The screen painted into a host buffer, as every backend that shows it does:
// a damaged rectangle painted gives what a full paint gives, in any layout and
// pixel size, within the buffer's rows; the pointer drawn and taken off.
#include "platform/screen_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/pointer.h"

namespace tesserak::platform {
namespace {

constexpr std::uint8_t kUntouched = 0xAB;
constexpr int kPadding = 12;  // bytes past each row's pixels

// A host buffer of its own bytes, rows padded beyond their pixels.
struct Buffer {
  int width, height, bytesPerPixel;
  std::vector<std::uint8_t> bytes;
  Buffer(int w, int h, int bpp)
      : width(w), height(h), bytesPerPixel(bpp),
        bytes(static_cast<std::size_t>(w * bpp + kPadding) * static_cast<std::size_t>(h), kUntouched) {}
  int pitch() const { return width * bytesPerPixel + kPadding; }
  HostBuffer host() { return {bytes.data(), pitch(), width, height, bytesPerPixel}; }
  std::uint32_t at(int x, int y) const {
    std::uint32_t v = 0;
    std::memcpy(&v, &bytes[static_cast<std::size_t>(y * pitch() + x * bytesPerPixel)],
                static_cast<std::size_t>(bytesPerPixel));
    return v;
  }
  bool paddingUntouched() const {
    for (int y = 0; y < height; ++y) {
      for (int i = width * bytesPerPixel; i < pitch(); ++i) {
        if (bytes[static_cast<std::size_t>(y * pitch() + i)] != kUntouched) return false;
      }
    }
    return true;
  }
};

std::uint32_t PixelMask(int bytesPerPixel) { return bytesPerPixel == 4 ? ~0u : (1u << (8 * bytesPerPixel)) - 1; }

// Colours of 8 bits a channel, cut to the pixel size.
std::array<std::uint32_t, 16> Colours(int bytesPerPixel) {
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t c = 0; c < 16; ++c) {
    colours[c] = (0xFF000000u | (c * 0x0F1D2Bu + 0x102030u)) & PixelMask(bytesPerPixel);
  }
  return colours;
}

void Scribble(Framebuffer& screen, const Rect& r, std::mt19937& random) {
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) screen.set(x, y, static_cast<std::uint8_t>(random() % 16));
}

constexpr Rect kWholeScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

Framebuffer RandomScreen(std::mt19937& random) {
  Framebuffer screen;
  Scribble(screen, kWholeScreen, random);
  return screen;
}

struct Case {
  std::string name;
  int width, height, bytesPerPixel;
  Layout layout;
};

std::vector<Case> Cases() {
  Layout centred = LayoutFor(1400, 1000);  // 2x, off the buffer's corner
  Layout cut = LayoutFor(700, 400);         // 1x, cut at the top and bottom
  Layout sharp = LayoutFor(1366, 768, Scaling::kSharp);
  return {
      {"one buffer pixel a screen pixel", kScreenWidth, kScreenHeight, 4, Layout{}},
      {"2x centred", 1400, 1000, 4, centred},
      {"2x centred, 16-bit pixels", 1400, 1000, 2, centred},
      {"2x centred, 24-bit pixels", 1400, 1000, 3, centred},
      {"cut by the buffer's edges", 700, 400, 4, cut},
      {"sharp", 1366, 768, 4, sharp},
  };
}

// A painter for the case's layout and pixels, and its buffer with the whole
// screen painted.
struct Painted {
  ScreenPainter painter;
  Buffer buffer;
  Painted(const Case& c, const Framebuffer& screen) : buffer(c.width, c.height, c.bytesPerPixel) {
    painter.setLayout(c.layout);
    painter.setColours(Colours(c.bytesPerPixel));
    painter.paint(screen, kWholeScreen, buffer.host());
  }
};

TEST(ScreenPainter, ADamagedRectanglePaintedGivesTheFullPaintsPixels) {
  // Each shows in every layout; the second and third cross the cut edges.
  const Rect damages[] = {{5, 47, 5, 47}, {100, 30, 163, 61}, {600, 430, 639, 479}, {0, 100, 639, 103}};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    Framebuffer screen = RandomScreen(random);
    Painted shown(c, screen);
    for (const Rect& damage : damages) {
      Scribble(screen, damage, random);
      EXPECT_FALSE(shown.painter.paint(screen, damage, shown.buffer.host()).empty());
      const Painted fresh(c, screen);
      EXPECT_TRUE(shown.buffer.bytes == fresh.buffer.bytes) << "after painting " << damage.x1 << "," << damage.y1;
    }
    EXPECT_TRUE(shown.buffer.paddingUntouched());
    if (c.layout.sharp) continue;
    // Whole scales: each buffer pixel shows the screen pixel under it.
    const std::array<std::uint32_t, 16> colours = Colours(c.bytesPerPixel);
    for (int y = 0; y < c.height; y += 7) {
      for (int x = 0; x < c.width; x += 5) {
        const int px = x - c.layout.offsetX, py = y - c.layout.offsetY;
        const bool inside = px >= 0 && py >= 0 && px < c.layout.width && py < c.layout.height;
        const std::uint32_t untouched = kUntouched * 0x01010101u & PixelMask(c.bytesPerPixel);
        const std::uint32_t want = inside ? colours[screen.at(px / c.layout.scale, py / c.layout.scale)] : untouched;
        ASSERT_EQ(shown.buffer.at(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(ScreenPainter, ChangedRectangleIsTheBufferPixelsOfTheScreenOnes) {
  ScreenPainter painter;
  painter.setLayout(LayoutFor(1400, 1000));  // 2x at 60, 20
  Framebuffer screen;
  Buffer buffer(1400, 1000, 4);
  const Rect changed = painter.paint(screen, Rect{10, 5, 19, 5}, buffer.host());
  EXPECT_EQ(changed.x1, 80);
  EXPECT_EQ(changed.y1, 30);
  EXPECT_EQ(changed.x2, 99);
  EXPECT_EQ(changed.y2, 31);
  // Off the buffer altogether: nothing.
  painter.setLayout(LayoutFor(700, 400));
  EXPECT_TRUE(painter.paint(screen, Rect{0, 0, 639, 39}, Buffer(700, 400, 4).host()).empty());
}

TEST(ScreenPainter, ThePointerIsDrawnOverThePictureAndTakenOffByPaintingItsArea) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(3);
    Framebuffer screen = RandomScreen(random);
    Painted shown(c, screen);
    ScreenPainter& painter = shown.painter;
    Buffer& buffer = shown.buffer;
    const std::vector<std::uint8_t> picture = buffer.bytes;
    for (const auto& [x, y] : {std::pair{200, 100}, std::pair{635, 475}}) {
      const Rect changed = painter.paintPointer(x, y, buffer.host());
      EXPECT_TRUE(painter.pointerDrawn());
      const Span hotX = WindowColumns(c.layout, x), hotY = WindowRows(c.layout, y);
      const bool seen = hotX.first >= 0 && hotX.first < c.width && hotY.first >= 0 && hotY.first < c.height;
      if (seen) {
        EXPECT_EQ(buffer.at(hotX.first, hotY.first), Colours(c.bytesPerPixel)[0]) << "the outline at the hot spot";
        EXPECT_EQ(changed.x1, hotX.first);
        EXPECT_EQ(changed.y1, hotY.first);
        EXPECT_NE(buffer.bytes, picture);
      } else {
        EXPECT_TRUE(changed.empty());
        EXPECT_EQ(buffer.bytes, picture) << "nothing drawn off the buffer";
      }
      EXPECT_TRUE(buffer.paddingUntouched());
      painter.paint(screen, painter.drawnPointerArea(), buffer.host());
      painter.forgetPointer();
      EXPECT_EQ(buffer.bytes, picture) << "the pointer at " << x << "," << y << " taken off";
    }
  }
}

}  // namespace
}  // namespace tesserak::platform
