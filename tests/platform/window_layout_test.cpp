// Where the picture lies in a window, whole or sharp scaled; the pointer's
// mapping both ways; the sharp picture and what a damaged area reaches.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/sharp_scaler.h"
#include "platform/window_layout.h"

namespace tesserak::platform {
namespace {

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

struct Case {
  int w, h;
  Layout want;  // scale, offsetX, offsetY, width, height, sharp
};
// Full screen: whole where it fills at least 90% of the largest 4:3 picture.
const Case kFullScreen[] = {
    {1366, 768, {2, 171, 0, 1024, 768, true}},     // 1x would be 62% of the height
    {1920, 1080, {3, 240, 0, 1440, 1080, true}},   // 2x: 89%
    {1280, 1024, {2, 0, 32, 1280, 960, false}},    // 2x: 100% of 1280 x 960
    {1600, 1200, {3, 0, 0, 1600, 1200, true}},     // 2x: 80%
    {800, 600, {2, 0, 0, 800, 600, true}},
    {640, 480, {1, 0, 0, 640, 480, false}},
    {3840, 2160, {5, 480, 0, 2880, 2160, true}},   // 4x: 89%
    {2560, 1440, {3, 320, 0, 1920, 1440, false}},
    {1330, 1000, {2, 25, 20, 1280, 960, false}},   // 2x: 96% of 1328 x 996
    {1001, 701, {2, 34, 1, 932, 699, true}},       // odd sizes, centred
    {1280, 800, {2, 108, 1, 1064, 798, true}},
    {600, 400, {1, -20, -40, 640, 480, false}},    // smaller than the screen: cut, never shrunk
};

void ExpectLayout(const Layout& got, const Layout& want, const std::string& what) {
  EXPECT_EQ(got.scale, want.scale) << what;
  EXPECT_EQ(got.offsetX, want.offsetX) << what;
  EXPECT_EQ(got.offsetY, want.offsetY) << what;
  EXPECT_EQ(got.width, want.width) << what;
  EXPECT_EQ(got.height, want.height) << what;
  EXPECT_EQ(got.sharp, want.sharp) << what;
}

TEST(WindowLayout, FullScreenFillsWithSharpScalingWhereWholeFallsShort) {
  for (const Case& c : kFullScreen) ExpectLayout(LayoutFor(c.w, c.h, Scaling::kFill), c.want, Size(c.w, c.h));
}

TEST(WindowLayout, WholeAndForcedSharp) {
  // Whole: the largest whole scale, centred, for every size.
  for (const Case& c : kFullScreen) {
    const Layout l = LayoutFor(c.w, c.h, Scaling::kWhole);
    const int scale = std::max(1, std::min(c.w / 640, c.h / 480));
    ExpectLayout(l, {scale, (c.w - 640 * scale) / 2, (c.h - 480 * scale) / 2, 640 * scale, 480 * scale, false},
                 Size(c.w, c.h));
  }
  // Forced sharp fills even where whole would fill 96%, but stays whole
  // where the largest 4:3 picture is a whole scale.
  ExpectLayout(LayoutFor(1330, 1000, Scaling::kSharp), {3, 1, 2, 1328, 996, true}, "1330x1000");
  ExpectLayout(LayoutFor(1280, 1024, Scaling::kSharp), {2, 0, 32, 1280, 960, false}, "1280x1024");
  ExpectLayout(LayoutFor(1281, 961, Scaling::kSharp), {2, 0, 0, 1280, 960, false}, "1281x961");
}

TEST(WindowLayout, ScalingFromTheEnvironment) {
  struct Row {
    const char* setting;
    bool fullScreen;
    Scaling want;
  };
  const Row rows[] = {
      {nullptr, false, Scaling::kWhole}, {nullptr, true, Scaling::kFill},   {"", true, Scaling::kFill},
      {"whole", true, Scaling::kWhole},  {"sharp", false, Scaling::kSharp}, {"sharp", true, Scaling::kSharp},
      {"Sharp", false, Scaling::kWhole}, {"blur", true, Scaling::kFill},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ScalingFor(r.setting, r.fullScreen), r.want) << (r.setting ? r.setting : "unset") << " " << r.fullScreen;
  }
}

// Every screen pixel is shown by a run of window pixels that map back to it;
// the runs follow each other without gaps and cover the picture exactly.
TEST(WindowLayout, PointerMapsBothWaysForEveryPixel) {
  for (const Case& c : kFullScreen) {
    const Layout l = LayoutFor(c.w, c.h, Scaling::kFill);
    const std::string what = Size(c.w, c.h);
    int next = l.offsetX;
    for (int x = 0; x < 640; ++x) {
      const Span s = WindowColumns(l, x);
      ASSERT_FALSE(s.empty()) << what << " column " << x;
      ASSERT_EQ(s.first, next) << what << " column " << x;
      ASSERT_LE(s.last - s.first + 1, l.scale) << what << " column " << x;
      for (int wx = s.first; wx <= s.last; ++wx) {
        int sx = -1, sy = -1;
        WindowToScreen(l, wx, l.offsetY, sx, sy);
        ASSERT_EQ(sx, x) << what << " window column " << wx;
      }
      next = s.last + 1;
    }
    EXPECT_EQ(next, l.offsetX + l.width) << what;
    next = l.offsetY;
    for (int y = 0; y < 480; ++y) {
      const Span s = WindowRows(l, y);
      ASSERT_EQ(s.first, next) << what << " row " << y;
      for (int wy = s.first; wy <= s.last; ++wy) {
        int sx = -1, sy = -1;
        WindowToScreen(l, l.offsetX, wy, sx, sy);
        ASSERT_EQ(sy, y) << what << " window row " << wy;
      }
      next = s.last + 1;
    }
    EXPECT_EQ(next, l.offsetY + l.height) << what;
    // Outside the picture the position clamps to the nearest edge.
    int x = -1, y = -1;
    WindowToScreen(l, -5000, c.h + 5000, x, y);
    EXPECT_EQ(x, 0) << what;
    EXPECT_EQ(y, 479) << what;
  }
}

// A window of 32-bit pixels drawn by the scaler.
struct Picture {
  explicit Picture(const Layout& l) : layout(l), pixels(static_cast<std::size_t>(l.width + 2 * l.offsetX) *
                                                       static_cast<std::size_t>(l.height + 2 * l.offsetY) + 64) {
    scaler.setLayout(l);
  }
  int pitch() const { return (layout.width + 2 * layout.offsetX) * 4; }
  void draw(const Framebuffer& screen, const Rect& window) {
    scaler.draw(screen, colours, window, reinterpret_cast<std::uint8_t*>(pixels.data()), pitch());
  }
  void drawAll(const Framebuffer& screen) {
    draw(screen, {layout.offsetX, layout.offsetY, layout.offsetX + layout.width - 1, layout.offsetY + layout.height - 1});
  }
  std::uint32_t at(int wx, int wy) const {
    return pixels[static_cast<std::size_t>(wy) * static_cast<std::size_t>(pitch() / 4) + static_cast<std::size_t>(wx)];
  }
  Layout layout;
  SharpScaler scaler;
  std::vector<std::uint32_t> pixels;
  std::array<std::uint32_t, 16> colours = [] {
    std::array<std::uint32_t, 16> c{};
    for (std::uint32_t k = 0; k < 16; ++k) c[k] = 0xFF000000u | (k * 17) << 16 | (255 - k * 17) << 8 | (k * 17);
    return c;
  }();
};

std::vector<Layout> SharpLayouts() {
  std::vector<Layout> layouts;
  for (const Case& c : kFullScreen) {
    if (c.want.sharp) layouts.push_back(LayoutFor(c.w, c.h, Scaling::kFill));
  }
  return layouts;
}

TEST(SharpScaler, AWholeSizeIsPlainEnlargementAndOneColourStaysOne) {
  Framebuffer screen;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) screen.set(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 16));
  Picture whole({2, 0, 0, 1280, 960, true});
  whole.drawAll(screen);
  for (int wy = 0; wy < 960; wy += 7)
    for (int wx = 0; wx < 1280; ++wx) ASSERT_EQ(whole.at(wx, wy), whole.colours[screen.at(wx / 2, wy / 2)]) << wx << "," << wy;

  screen.clear(9);
  for (const Layout& l : SharpLayouts()) {
    Picture p(l);
    p.drawAll(screen);
    for (int wy = l.offsetY; wy < l.offsetY + l.height; wy += 3)
      for (int wx = l.offsetX; wx < l.offsetX + l.width; ++wx) ASSERT_EQ(p.at(wx, wy), p.colours[9]) << wx << "," << wy;
  }
}

// Stripes one pixel wide, black and white: every window pixel is at least half
// the colour of the screen pixel the pointer maps it to, so a click lands on
// the cell the user sees there.
TEST(SharpScaler, TheMappedPixelDominatesEachWindowPixel) {
  for (const bool columns : {true, false}) {
    Framebuffer screen;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) screen.set(x, y, ((columns ? x : y) % 2) ? 15 : 0);
    for (const Layout& l : SharpLayouts()) {
      Picture p(l);
      p.colours[0] = 0xFF000000;
      p.colours[15] = 0xFFFFFFFF;
      p.drawAll(screen);
      const int along = columns ? l.width : l.height;
      for (int i = 0; i < along; ++i) {
        const int wx = columns ? l.offsetX + i : l.offsetX + l.width / 2;
        const int wy = columns ? l.offsetY + l.height / 2 : l.offsetY + i;
        int x = 0, y = 0;
        WindowToScreen(l, wx, wy, x, y);
        const std::uint32_t grey = p.at(wx, wy) & 0xFF;
        if (screen.at(x, y) == 15) {
          ASSERT_GE(grey, 128u) << Size(l.width, l.height) << " at " << wx << "," << wy;
        } else {
          ASSERT_LE(grey, 128u) << Size(l.width, l.height) << " at " << wx << "," << wy;
        }
      }
    }
  }
}

// Redrawing only what a changed screen area reaches gives the same window as
// drawing all of it again.
TEST(SharpScaler, AChangeReachesNoFurtherThanItsReach) {
  const Rect changes[] = {{0, 0, 0, 0}, {639, 479, 639, 479}, {320, 240, 320, 240}, {181, 131, 184, 134},
                          {0, 100, 639, 100}, {5, 1, 635, 15}};
  Framebuffer pattern;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pattern.set(x, y, static_cast<std::uint8_t>((x / 3 + y / 5) % 16));
  // Scales of 1.6, 1.33, 1.25 and uneven ones; the larger displays only repeat them, slowly.
  for (const Layout& l : {LayoutFor(1366, 768, Scaling::kFill), LayoutFor(1920, 1080, Scaling::kFill),
                          LayoutFor(800, 600, Scaling::kFill), LayoutFor(1001, 701, Scaling::kFill)}) {
    ASSERT_TRUE(l.sharp);
    for (const Rect& r : changes) {
      Framebuffer screen = pattern;
      Picture partial(l), full(l);
      partial.drawAll(screen);
      screen.fill(r.x1, r.y1, r.x2, r.y2, 14);
      partial.draw(screen, partial.scaler.reach(r));
      full.drawAll(screen);
      ASSERT_EQ(partial.pixels, full.pixels) << Size(l.width, l.height) << " change at " << r.x1 << "," << r.y1;
    }
  }
}

}  // namespace
}  // namespace tesserak::platform
