// The seven pictures: each pixel as its table says, transparent pixels keeping
// what is beneath, at any position including the screen edges.
#include "toolkit/pictures.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "tests/support/headless_fixture.h"

namespace tesserak::toolkit {
namespace {

using testing::HeadlessPlatform;

// One picture as the test expects it: the function that draws it with its top left corner at the
// given x and y, and a table with one character a pixel. The rows are views of string literals,
// which live as long as the program.
struct Picture {
  const char* name;
  void (*draw)(platform::Platform&, int, int);
  int width, height;
  std::vector<std::string_view> rows;  // '.' transparent, else the colour in hexadecimal
};

// Every picture, pixel by pixel.
const std::vector<Picture> kPictures = {
    {"DrawNewPicture",
     DrawNewPicture,
     15,
     18,
     {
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
     }},
    {"DrawOpenPicture",
     DrawOpenPicture,
     19,
     11,
     {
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
     }},
    {"DrawSavePicture",
     DrawSavePicture,
     19,
     19,
     {
         "....7777777777.....", "dddd7777777777dddd.", "dddd7777777777dddd0", "dddd7777777777dddd0",
         "dddd7777777777dddd0", "dddddddddddddddddd0", "dddddddddddddddddd0", "dddddddddddddddddd0",
         "dddffffffffffffddd0", "dddf7777777777fddd0", "dddffffffffffffddd0", "dddf7777777777fddd0",
         "dddffffffffffffddd0", "dddf7777777777fddd0", "dddffffffffffffddd0", "dddf7777777777fddd0",
         "dfdffffffffffffdfd0", "dddddddddddddddddd0", ".000000000000000000",
     }},
    {"DrawSaveAsPicture",
     DrawSaveAsPicture,
     20,
     20,
     {
         "...7777777777.......", "5557777777777555....", "55577777777775550...", "55577777777775550...",
         "55555555555555550...", "55555555555555550...", "55555555555555550...", "555ffffffffff5550...",
         "555f77777f7777777...", "555fffff99777777799.", "555f7777997777777990", "555fffff999999999990",
         "555f7777999999999990", "555fffff99fffffff990", "5555555599f77777f990", ".000000099fffffff990",
         "........99f77777f990", "........f9fffffff9f0", "........999999999990", ".........00000000000",
     }},
    {"DrawQuitPicture",
     DrawQuitPicture,
     14,
     14,
     {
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
     }},
    {"DrawMailPicture",
     DrawMailPicture,
     16,
     10,
     {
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
     }},
    {"DrawWebPicture",
     DrawWebPicture,
     18,
     15,
     {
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
     }},
};

// What lies beneath: a different colour at neighbouring pixels.
int Beneath(int x, int y) { return (x * 3 + y * 5) % 16; }

// For each picture at each position, a patterned background is laid, the picture is drawn over it,
// and every pixel of the area is compared with the table or the pattern. The area reaches two
// pixels beyond the picture on each side, cut to the 640 by 480 screen, so stray drawing just
// outside shows up too.
TEST(Pictures, EveryPixelAsTheTableSaysAndTransparentOnesKeepWhatIsBeneath) {
  // Two positions cut every picture. At 630,473 just 10 columns and 7 rows fit on the screen,
  // fewer than the smallest width of 14 and height of 10; at -6,-4 the first 6 columns and 4 rows
  // are lost. At 380,467 the 13 rows left cut the taller pictures at the bottom alone.
  const std::vector<std::pair<int, int>> positions = {{33, 28}, {380, 467}, {630, 473}, {-6, -4}, {200, 100}};
  for (const Picture& pic : kPictures) {
    // The sizes are asserted before any drawing because the comparison below indexes the rows by
    // width and height, and string_view does not check an index.
    ASSERT_EQ(static_cast<int>(pic.rows.size()), pic.height) << pic.name;
    for (std::string_view row : pic.rows) ASSERT_EQ(static_cast<int>(row.size()), pic.width) << pic.name;
    for (auto [px, py] : positions) {
      SCOPED_TRACE(::testing::Message() << pic.name << " at " << px << "," << py);
      // A new platform for every position, so no pixel from an earlier drawing can pass for a
      // right one.
      HeadlessPlatform hp;
      hp.enterGraphics();
      platform::Platform& p = hp.platform();
      // Only the picture's surroundings are looked at.
      for (int y = std::max(py - 2, 0); y <= std::min(py + pic.height + 1, 479); ++y)
        for (int x = std::max(px - 2, 0); x <= std::min(px + pic.width + 1, 639); ++x)
          p.plotPixel(x, y, Beneath(x, y));
      // No picture may leave its own colour behind: the drawing colour set here must still be 9
      // after both draws.
      p.setColour(9);
      // The second draw must change nothing. A picture drawn by combining its colours with what is
      // beneath, as XOR does, would wipe itself out.
      for (int twice = 0; twice < 2; ++twice) pic.draw(p, px, py);
      EXPECT_EQ(p.colour(), 9);
      for (int y = std::max(py - 2, 0); y <= std::min(py + pic.height + 1, 479); ++y) {
        for (int x = std::max(px - 2, 0); x <= std::min(px + pic.width + 1, 639); ++x) {
          // Column and row within the picture. At -6,-4 the screen's corner 0,0 is column 6 of row
          // 4; in the margin they are negative or past the end.
          const int c = x - px, r = y - py;
          // The background is the answer for the margin and for transparent pixels. It changes by
          // 3 from one column to the next and by 5 from row to row, modulo 16, so a background
          // pixel moved by one place has the wrong colour.
          int want = Beneath(x, y);
          // The bounds come first so that the table is not indexed from the margin, where c may be
          // -2.
          if (c >= 0 && c < pic.width && r >= 0 && r < pic.height && pic.rows[r][c] != '.') {
            const char v = pic.rows[r][c];
            // Digits stand for themselves and letters go on from 10: 7 is 7, b is 11, f is 15. The
            // comparison works because the letters come after 9 in ASCII.
            want = v <= '9' ? v - '0' : v - 'a' + 10;
          }
          ASSERT_EQ(hp.pixel(x, y), want) << "at " << x << "," << y;
        }
      }
    }
  }
}

// Checks the four corners by fixed coordinates, without the table. Drawn at 33,28 and 15 by 18 in
// size, the picture covers columns 33 to 47 and rows 28 to 45.
TEST(Pictures, NewPictureOnItsButton) {
  HeadlessPlatform hp;
  hp.enterGraphics();
  hp.fillScreen(7);
  DrawNewPicture(hp.platform(), 33, 28);
  EXPECT_EQ(hp.pixel(33, 28), 15);
  // The top right and bottom left corners are transparent, so the 7 of the fill shows through.
  EXPECT_EQ(hp.pixel(47, 28), 7);
  EXPECT_EQ(hp.pixel(33, 45), 7);
  // The bottom right corner belongs to the black edge along the right and the bottom, so it is
  // drawn in 0.
  EXPECT_EQ(hp.pixel(47, 45), 0);
}

}  // namespace
}  // namespace tesserak::toolkit
