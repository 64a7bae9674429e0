// The text of a small program that draws the icon: a comment box, start-up
// code for graphics mode and the icon as a constant table, in Quick Basic
// ("QB"), Turbo Pascal ("TP7") or Turbo C ("TC3").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/canvas.h"

namespace tesserak::editor {

// ".BAS", ".PAS" or ".C"; empty for an unknown language code.
std::string_view SourceExtension(std::string_view language);

// The last column and row the table holds: those of the last cell of the
// 40 x 40 icon that is not the back colour, never less than 1. The table
// always starts at column 0 and row 0; the margin is not looked at.
struct EmittedArea {
  int lastColumn = 1;  // MX
  int lastRow = 1;     // MY
};
EmittedArea FindEmittedArea(const Canvas& canvas, std::int16_t backColour);

// The whole file, one byte per character in code page 437, lines ending in
// CR LF (the Basic program has none after its last line). Empty for an
// unknown language code.
std::string GenerateSourceText(const Canvas& canvas, std::int16_t backColour, std::string_view language);

}  // namespace tesserak::editor
