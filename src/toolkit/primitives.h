// Graphics start-up and the drawing primitives every screen of the editor is
// built from. Rectangles given as (x, y, w, h) cover x..x+w and y..y+h.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tesserak::toolkit {

using platform::Platform;

// Registers the built-in driver and fonts and enters 640 x 480, 16-colour
// graphics. On failure it writes the reason to the console and returns false:
// the program then ends with exit code 1.
bool StartGraphics(Platform& p, std::ostream& console, std::istream& consoleInput);

// A saved screen rectangle, owned by the caller until RestoreArea frees it.
struct SavedArea {
  std::vector<std::uint8_t> image;
};
std::unique_ptr<SavedArea> SaveArea(Platform& p, int x1, int y1, int x2, int y2);
void RestoreArea(Platform& p, int x, int y, std::unique_ptr<SavedArea>& area);
// Frees a saved area without putting it back.
void FreeArea(Platform& p, std::unique_ptr<SavedArea>& area);

// Push button of width 8n + 20 and height 18; raised only for state 1. Leaves
// drawing colour 0 and fill colour 7.
void DrawButton(Platform& p, std::string_view caption, int x, int y, int hot, int state);
void FillPanel(Platform& p, int x, int y, int w, int h, int colour, int rings);
void ShadowPanel(Platform& p, int x, int y, int w, int h, int colour, int rings);
// Light grey sunken box with the text centred in the small font; leaves font 0.
void TextField(Platform& p, int x, int y, int w, int h, std::string_view text);
// Edge lines top, left, bottom, right; raised for any non-zero value.
void Bevel(Platform& p, int x, int y, int w, int h, int raised);
void DrawBackdrop(Platform& p, int shade, int textColour, int barColour);
void ShadowText(Platform& p, int x, int y, int colour, std::string_view text);
void FrameRect(Platform& p, int x, int y, int w, int h, int colour, int count);
// The 8 x 8 option marker; raised for state 1, pressed otherwise.
void RadioDot(Platform& p, int x, int y, int state);
// count x ms; a breakable pause ends when a key waits, an unbreakable one
// swallows keys typed during it.
void Pause(Platform& p, int ms, int count, int breakable);

}  // namespace tesserak::toolkit
