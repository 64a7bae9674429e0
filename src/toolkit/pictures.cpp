/*
 * Draws small colour pictures pixel by pixel from tables of text, one character per pixel.
 * DrawPicture holds the whole method; the public functions differ only in the table they hand it,
 * whose row count fixes the template parameter. Nothing is kept between calls, and the tables are
 * compile-time constants, so a picture is changed by editing its rows, and its declared row count
 * if the height changes.
 */
#include "toolkit/pictures.h"

#include <array>
#include <string_view>

namespace tesserak::toolkit {
namespace {

// Rows top first: '.' transparent, a hexadecimal digit the colour.
template <std::size_t H>
void DrawPicture(platform::Platform& p, int x, int y, const std::array<std::string_view, H>& rows) {
  // The height comes from the array type and the width from each string, so rows may differ in
  // length. Declaring more rows than are listed leaves empty strings at the end, which draw
  // nothing; listing more than declared does not compile.
  for (std::size_t r = 0; r < H; ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const char v = rows[r][c];
      if (v == '.') continue;
      // Digits come before letters in ASCII, so one comparison separates them: '7' gives 7, 'b'
      // gives 98 - 97 + 10 = 11. Letters must be lower case, as 'B' would give 66 - 97 + 10 = -21.
      const int colour = v <= '9' ? v - '0' : v - 'a' + 10;
      p.plotPixel(x + static_cast<int>(c), y + static_cast<int>(r), colour);
    }
  }
}

// The right column and the bottom row of 0 form a shadow; the dots at its ends let the background
// show, so the shadow looks set off from the sheet.
constexpr std::array<std::string_view, 18> kNewPicture = {
    "ffffffffffffff.",
    "ffffffffffffff.",
    "ffffffffffffff0",
    "ffffffffffffff0",
    "ff7ff7777777ff0",
    "ffffffffffffff0",
    "ff7f777f777fff0",
    "ffffffffffffff0",
    "ff7f77777777ff0",
    "ffffffffffffff0",
    "ff77777777f7ff0",
    "ffffffffffffff0",
    "ff777777777fff0",
    "ffffffffffffff0",
    "fff7f7777777ff0",
    "ffffffffffffff0",
    "ffffffffffffff0",
    ".00000000000000",
};

constexpr std::array<std::string_view, 11> kOpenPicture = {
    "...f...........f...",
    "2f..f.........f.aa.",
    "a2f..f.......f.aa00",
    ".a2f..f.....f.aa00.",
    "..a2f..f...f.aa00..",
    "...a2f.f0.f.aa00...",
    "....a2ff0f.aa00....",
    ".....a2fffaa00.....",
    "......a222a00......",
    "......aaaa00.......",
    ".......0000........",
};

constexpr std::array<std::string_view, 19> kSavePicture = {
    "....7777777777.....",
    "dddd7777777777dddd.",
    "dddd7777777777dddd0",
    "dddd7777777777dddd0",
    "dddd7777777777dddd0",
    "dddddddddddddddddd0",
    "dddddddddddddddddd0",
    "dddddddddddddddddd0",
    "dddffffffffffffddd0",
    "dddf7777777777fddd0",
    "dddffffffffffffddd0",
    "dddf7777777777fddd0",
    "dddffffffffffffddd0",
    "dddf7777777777fddd0",
    "dddffffffffffffddd0",
    "dddf7777777777fddd0",
    "dfdffffffffffffdfd0",
    "dddddddddddddddddd0",
    ".000000000000000000",
};

// Two shapes share one table: the one edged in 9 covers the lower right of the one in 5, so the
// overlap is settled in the rows and not by drawing order.
constexpr std::array<std::string_view, 20> kSaveAsPicture = {
    "...7777777777.......",
    "5557777777777555....",
    "55577777777775550...",
    "55577777777775550...",
    "55555555555555550...",
    "55555555555555550...",
    "55555555555555550...",
    "555ffffffffff5550...",
    "555f77777f7777777...",
    "555fffff99777777799.",
    "555f7777997777777990",
    "555fffff999999999990",
    "555f7777999999999990",
    "555fffff99fffffff990",
    "5555555599f77777f990",
    ".000000099fffffff990",
    "........99f77777f990",
    "........f9fffffff9f0",
    "........999999999990",
    ".........00000000000",
};

constexpr std::array<std::string_view, 14> kQuitPicture = {
    "7777777.......",
    "77777770......",
    "7770777b......",
    "7777770bb.....",
    "7707077bbbb...",
    "7777770bb0b0..",
    "7777777b00b0..",
    ".0000000bbb0..",
    ".....bbb.000..",
    ".....b000.....",
    ".....b0.......",
    ".....bbbbb....",
    "......0000bbbb",
    "...........000",
};

constexpr std::array<std::string_view, 10> kMailPicture = {
    "fffffffffffffff.",
    "f99cc99cc99cc970",
    "fcfffffffffff970",
    "fcfffffffffffc70",
    "f9fffffffffffc70",
    "f9fffffffffff970",
    "fcfffffffffff970",
    "fc99cc99cc99cc70",
    "7777777777777770",
    ".000000000000000",
};

// Dots also lie inside the shape, not just round it, so whatever is beneath shows through the
// gaps.
constexpr std::array<std::string_view, 15> kWebPicture = {
    "..f....f..........",
    "..ff.fff0.........",
    "...ff.0fff......f.",
    "..f.ff.f00ff.fff.0",
    "..f0.fffff.fff000.",
    "ffff.ff0f0f.0f0...",
    ".0ffff0f.fffff0...",
    "..f00ff.f.f00ffff.",
    "..fffffffff0..f000",
    "..ff000f00ff.f.0..",
    "fff0fffff..f0f0...",
    ".000.0f00ffff.0...",
    "......f0..00f0....",
    "......f0.....f....",
    ".......0......0...",
};

}  // namespace

void DrawNewPicture(platform::Platform& p, int x, int y) { DrawPicture(p, x, y, kNewPicture); }
void DrawOpenPicture(platform::Platform& p, int x, int y) { DrawPicture(p, x, y, kOpenPicture); }
void DrawSavePicture(platform::Platform& p, int x, int y) { DrawPicture(p, x, y, kSavePicture); }
void DrawSaveAsPicture(platform::Platform& p, int x, int y) { DrawPicture(p, x, y, kSaveAsPicture); }
void DrawQuitPicture(platform::Platform& p, int x, int y) { DrawPicture(p, x, y, kQuitPicture); }
void DrawMailPicture(platform::Platform& p, int x, int y) { DrawPicture(p, x, y, kMailPicture); }
void DrawWebPicture(platform::Platform& p, int x, int y) { DrawPicture(p, x, y, kWebPicture); }

}  // namespace tesserak::toolkit
