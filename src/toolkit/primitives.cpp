/*
 * Builds panels, buttons, text and the backdrop from the platform's lines, bars and text, and
 * starts graphics mode. Fill pattern, drawing colour and text style are state on the platform that
 * outlasts a call: SolidBar replaces the first, Bevel and others the second, and some functions
 * draw with what their caller set. Saved areas need paired calls: SaveArea counts one up,
 * RestoreArea or FreeArea counts it down.
 */
#include "toolkit/primitives.h"

#include <array>
#include <string>

namespace tesserak::toolkit {
namespace {

constexpr std::array<std::uint8_t, 8> kSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void SolidBar(Platform& p, int colour, int x1, int y1, int x2, int y2) {
  p.setFillPattern(kSolid, colour);
  p.bar(x1, y1, x2, y2);
}

void Outline(Platform& p, int x1, int y1, int x2, int y2) {
  p.line(x1, y1, x2, y1);
  p.line(x1, y2, x2, y2);
  p.line(x1, y1, x1, y2);
  p.line(x2, y1, x2, y2);
}

// Option marker: 0 not drawn, otherwise colour + 1.
constexpr std::array<std::array<std::uint8_t, 8>, 8> kRadioDot = {{
    {0, 0, 16, 16, 16, 16, 0, 0},
    {0, 16, 8, 8, 8, 8, 8, 0},
    {16, 8, 8, 8, 8, 8, 8, 1},
    {16, 8, 8, 8, 8, 8, 8, 1},
    {16, 8, 8, 8, 8, 8, 8, 1},
    {16, 8, 8, 8, 8, 8, 8, 1},
    {0, 8, 8, 8, 8, 8, 1, 0},
    {0, 0, 1, 1, 1, 1, 0, 0},
}};

}  // namespace

bool StartGraphics(Platform& p, std::ostream& console, std::istream& consoleInput) {
  std::int16_t driver = 0, mode = 0;
  p.detectDisplay(driver, mode);
  // Both EGA types are switched to the VGA driver in its kVgaHi mode; other displays keep the
  // detected driver and mode.
  if (driver == platform::display::kEga || driver == platform::display::kEga64) {
    driver = platform::display::kVga;
    mode = platform::display::kVgaHi;
  }
  if (p.registerDriver() < 0) {
    console << "Error registering driver:" << p.errorText(p.lastError()) << std::endl;
    std::string line;
    // Holds the message until a line is entered; the later failures return at once.
    std::getline(consoleInput, line);
    return false;
  }
  const std::int16_t small = p.registerFont(platform::Font::kSmall);
  const std::int16_t gothic = p.registerFont(platform::Font::kGothic);
  if (small < 0 || gothic < 0) {
    console << "Error registering font: " << p.errorText(p.lastError()) << std::endl;
    return false;
  }
  p.enterGraphicsMode(driver, mode, " ");
  if (p.lastError() != platform::graphics_error::kOk) {
    console << "Error entering graphics mode: " << p.errorText(p.lastError()) << std::endl;
    return false;
  }
  return true;
}

std::unique_ptr<SavedArea> SaveArea(Platform& p, int x1, int y1, int x2, int y2) {
  auto area = std::make_unique<SavedArea>();
  area->image.resize(p.imageSize(x1, y1, x2, y2));
  p.saveImage(x1, y1, x2, y2, area->image);
  // The count is kept by hand, so an area must go back through RestoreArea or FreeArea; merely
  // dropping the pointer frees the memory but leaves the count too high.
  ++p.liveSavedAreas();
  return area;
}

void RestoreArea(Platform& p, int x, int y, std::unique_ptr<SavedArea>& area) {
  if (!area) return;
  p.putImage(x, y, area->image, 0);
  FreeArea(p, area);
}

void FreeArea(Platform& p, std::unique_ptr<SavedArea>& area) {
  if (!area) return;
  area.reset();
  --p.liveSavedAreas();
}

void DrawButton(Platform& p, std::string_view caption, int x, int y, int hot, int state) {
  const int w = 8 * static_cast<int>(caption.size()) + 20, h = 18;
  SolidBar(p, 7, x, y, x + w, y + h);
  // No drawing colour has been set yet, so the caption takes the caller's.
  p.writeText(x + 10, y + 5, caption);
  Bevel(p, x, y, w, h, state == 1 ? 1 : 0);  // raised for state 1 only
  p.setColour(0);
  // The hot position counts from 1: for 1 the line runs from x + 10 to x + 17, under the first
  // 8-pixel character; 0 draws none.
  if (hot != 0) p.line(x + 8 * hot + 2, y + 13, x + 8 * hot + 9, y + 13);
}

void FillPanel(Platform& p, int x, int y, int w, int h, int colour, int rings) {
  SolidBar(p, colour, x, y, x + w, y + h);
  // The rings lie 3, 5, 7 and so on pixels inside the edge, in the current drawing colour.
  for (int i = 1, f = 3; i <= rings; ++i, f += 2) Outline(p, x + f, y + f, x + w - f, y + h - f);
}

void ShadowPanel(Platform& p, int x, int y, int w, int h, int colour, int rings) {
  FillPanel(p, x, y, w, h, colour, rings);
  p.setFillPattern(kSolid, 0);
  // The two bars form an L outside the panel: for w = 100 and h = 50 at (0, 0), this one spans
  // 101-111 by 11-61 and the next 11-111 by 51-61.
  p.bar(x + w + 1, y + 11, x + w + 11, y + h + 11);
  p.bar(x + 11, y + h + 1, x + w + 11, y + h + 11);
}

void TextField(Platform& p, int x, int y, int w, int h, std::string_view text) {
  const int n = static_cast<int>(text.size());
  p.setTextStyle(2, 0, 0);
  SolidBar(p, 7, x, y, x + w, y + h + 1);
  Bevel(p, x + 1, y + 1, w - 2, h - 1, 0);
  p.setColour(0);
  // Centres the text at 6 pixels a character: 4 of them in a width of 100 start at x + 50 - 12 = x
  // + 38.
  p.writeText(x + w / 2 - 3 * n, y + h / 2 - 5, text);
  p.setTextStyle(0, 0, 0);
}

void Bevel(Platform& p, int x, int y, int w, int h, int raised) {
  const int light = raised != 0 ? 15 : 0, dark = raised != 0 ? 0 : 15;
  p.setColour(light);
  p.line(x, y, x + w, y);
  p.line(x, y, x, y + h);
  p.setColour(dark);
  p.line(x, y + h, x + w, y + h);
  p.line(x + w, y, x + w, y + h);
}

void DrawBackdrop(Platform& p, int shade, int textColour, int barColour) {
  const char tile = static_cast<char>(shade == 1 ? 176 : shade == 2 ? 177 : 178);
  const std::string pair(2, tile);
  p.setColour(textColour);
  for (int i = 1; i <= 40; ++i) {
    const int x = 5 + 16 * (i - 1);
    p.writeText(x, 16, pair);
    p.writeText(x, 24, pair);
  }
  // The tiles have to be on the screen before this copy is taken, since the loop below repeats it
  // downwards.
  auto strip = SaveArea(p, 5, 16, 635, 32);
  for (int i = 0; i < 26; ++i) p.putImage(5, 32 + 16 * i, strip->image, 0);
  FreeArea(p, strip);
  SolidBar(p, barColour, 5, 1, 635, 15);
  // Relies on the pattern SolidBar has just set, so both bars share barColour.
  p.bar(5, 465, 635, 480);
  p.setColour(7);
  p.line(5, 1, 635, 1);
  p.line(5, 15, 635, 15);
  p.line(5, 464, 635, 464);
  p.line(5, 479, 635, 479);
  p.line(5, 1, 5, 479);
  p.line(636, 1, 636, 479);
}

void ShadowText(Platform& p, int x, int y, int colour, std::string_view text) {
  p.setColour(0);
  p.writeText(x - 1, y + 1, text);
  p.setColour(colour);
  p.writeText(x, y, text);
}

void FrameRect(Platform& p, int x, int y, int w, int h, int colour, int count) {
  p.setColour(colour);
  for (int i = 1, n = 0; i <= count; ++i, n += 2) Outline(p, x + n, y + n, x + w - n, y + h - n);
}

void RadioDot(Platform& p, int x, int y, int state) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int v = kRadioDot[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (v == 0) continue;
      int colour = v - 1;
      // Any state but 1 swaps 15 and 0, which reverses the light and dark rims; 7 stays.
      if (state != 1) colour = colour == 0 ? 15 : colour == 15 ? 0 : colour;
      p.plotPixel(x + c, y + r, colour);
    }
  }
}

void Pause(Platform& p, int ms, int count, int breakable) {
  const auto wait = static_cast<std::uint16_t>(ms < 0 ? 0 : ms);
  for (int i = 0; i < count; ++i) {
    if (breakable != 0) {
      // A waiting key is not read, so it also cuts the delays of the remaining rounds and stays
      // queued for the caller.
      if (!p.keyWaiting()) p.delay(wait);
    } else {
      p.delay(wait);
      // Takes at most one key per round off the queue; the delay has already run in full.
      if (p.keyWaiting()) p.readKey();
    }
  }
}

}  // namespace tesserak::toolkit
