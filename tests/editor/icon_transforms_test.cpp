// The canvas algorithms of the adjustment panel but the shifts: Float and
// Sink, shadow, colour steps, invert, flip and rotate.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "editor/canvas.h"
#include "editor/icon_transforms.h"
#include "tests/editor/canvas_samples.h"

namespace tesserak::editor {
namespace {

// --- Float and Sink

TEST(DrawButtonEdge, DrawsBothEdgesWithTheCornersOfTheRightColour) {
  // Style 1 puts 15 on the top and left and 0 on the bottom and right; the other values tried, 0,
  // 2 and -1, all give the reverse. Where edges meet, the rows win: (39, 0) takes the colour of
  // the top edge and (0, 39) that of the bottom.
  struct Case {
    int style;
    std::int16_t first;   // top and left
    std::int16_t second;  // bottom and right
  };
  for (const Case c : {Case{1, 15, 0}, Case{0, 0, 15}, Case{2, 0, 15}, Case{-1, 0, 15}}) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    Canvas canvas = Filled(7);
    DrawButtonEdge(canvas, c.style);
    EXPECT_EQ(canvas.at(0, 0), c.first);
    EXPECT_EQ(canvas.at(39, 0), c.first);
    EXPECT_EQ(canvas.at(0, 39), c.second);
    EXPECT_EQ(canvas.at(39, 39), c.second);
    for (int i = 1; i <= 38; ++i) {
      ASSERT_EQ(canvas.at(i, 0), c.first) << i;
      ASSERT_EQ(canvas.at(0, i), c.first) << i;
      ASSERT_EQ(canvas.at(i, 39), c.second) << i;
      ASSERT_EQ(canvas.at(39, i), c.second) << i;
    }
    Canvas grey;
    grey.fill(7);
    EXPECT_EQ(Differences(canvas, grey, 1, 38, 1, 38), std::vector<std::string>{});
    EXPECT_EQ(MarginDifferences(canvas, grey), std::vector<std::string>{});
  }
}

// --- Shadow

TEST(CastShadow, ShadowColourDependsOnTheBackColour) {
  // On back colour 0 a shadow of 0 could not be told from the background, so it is 8 there; the
  // other back colours tried get 0.
  struct Case {
    int back;
    std::int16_t shadow;
  };
  for (const Case c : {Case{0, 8}, Case{7, 0}, Case{8, 0}, Case{15, 0}}) {
    SCOPED_TRACE("back " + std::to_string(c.back));
    Canvas canvas = Filled(static_cast<std::int16_t>(c.back));
    canvas.at(10, 10) = 4;
    // Only (11, 11) may change. A pass from the top left that read cells it had just written would
    // take this shadow for a painted cell and carry it on to (12, 12).
    CastShadow(canvas, 1, c.back);
    EXPECT_EQ(canvas.at(11, 11), c.shadow);
    EXPECT_EQ(canvas.at(10, 10), 4);
    EXPECT_EQ(canvas.at(12, 12), c.back);  // shadows cast no shadow
    EXPECT_EQ(canvas.at(11, 10), c.back);
    EXPECT_EQ(canvas.at(10, 11), c.back);
  }
}

TEST(CastShadow, FallsOnlyOnBackgroundAtTheGivenDistance) {
  Canvas canvas = Filled(7);
  // (5,5) casts onto the painted (7,7), which casts onto (9,9).
  canvas.at(5, 5) = 2;
  canvas.at(7, 7) = 2;
  canvas.at(39, 39) = 12;
  CastShadow(canvas, 2, 7);
  EXPECT_EQ(canvas.at(5, 5), 2);
  EXPECT_EQ(canvas.at(6, 6), 7);  // distance 2 skips the diagonal neighbour
  EXPECT_EQ(canvas.at(7, 7), 2);  // painted cells keep their colour
  EXPECT_EQ(canvas.at(8, 8), 7);
  EXPECT_EQ(canvas.at(9, 9), 0);
  EXPECT_EQ(canvas.at(11, 11), 7);
  EXPECT_EQ(canvas.at(41, 41), 0);  // in the margin, kept there
  EXPECT_EQ(canvas.at(40, 40), 7);

  // Whatever the margin held, only the cast cells change.
  std::mt19937 rng(3);
  Canvas random = RandomCanvas(rng, {7, 7, 7, 3, 0});
  const Canvas before = random;
  CastShadow(random, 1, 7);
  for (int x = kCanvasMin; x <= kCanvasMax; ++x) {
    for (int y = kCanvasMin; y <= kCanvasMax; ++y) {
      // The source one column left and one row up must lie in the icon, so targets run from 1 to
      // 40, where 40 is already margin. Margin cells cast nothing: (0, 0) keeps its colour even
      // when (-1, -1) is painted. Colour 0 differs from the back colour 7, so it casts like any
      // other.
      const bool cast = x >= 1 && x <= 40 && y >= 1 && y <= 40 && before.at(x - 1, y - 1) != 7 && before.at(x, y) == 7;
      ASSERT_EQ(random.at(x, y), cast ? 0 : before.at(x, y)) << x << "," << y;
    }
  }
}

// --- Colour steps

TEST(StepColours, StepsEveryColourAndSkipsTheBackColour) {
  // Back colour cells keep their colour and the others step over it: with back 7, 6 goes up to 8
  // and 8 goes down to 6. Steps stop at 0 and 15, and a colour next to the back colour does not
  // jump over it onto one of these ends: with back 14, 13 stays 13 on '+', and with back 1, 2
  // stays 2 on '-'. The way in is open, so with back 1 colour 0 goes up to 2 and '-' does not
  // bring it back.
  struct Case {
    int back;
    std::array<int, 16> increase;  // result for colours 0..15
    std::array<int, 16> decrease;
  };
  const Case cases[] = {
      {0, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {1, {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, {0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {7, {1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12, 13, 14, 15, 15}, {0, 0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14}},
      {14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 14, 15}, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13}},
  };
  for (const Case& c : cases) {
    for (const char sign : {'+', '-'}) {
      SCOPED_TRACE("back " + std::to_string(c.back) + " sign " + sign);
      Canvas canvas = Filled(3);
      // Every colour in each row of the icon, and a margin cell of each colour.
      for (int y = 0; y <= kIconLast; ++y)
        for (int x = 0; x <= kIconLast; ++x) canvas.at(x, y) = static_cast<std::int16_t>((x + y) % 16);
      // Column 40 is the first margin column, so a loop that ran one column too far would change
      // these cells.
      for (int k = 0; k < 16; ++k) canvas.at(40, k) = static_cast<std::int16_t>(k);
      const Canvas before = canvas;
      StepColours(canvas, sign, c.back);
      const auto& expected = sign == '+' ? c.increase : c.decrease;
      for (int y = 0; y <= kIconLast; ++y)
        for (int x = 0; x <= kIconLast; ++x)
          ASSERT_EQ(canvas.at(x, y), expected[before.at(x, y)]) << "colour " << before.at(x, y);
      EXPECT_EQ(MarginDifferences(canvas, before), std::vector<std::string>{});
    }
  }
}

TEST(StepColours, OtherSignsChangeNothing) {
  std::mt19937 rng(4);
  Canvas canvas = RandomCanvas(rng);
  const Canvas before = canvas;
  for (const char sign : {'*', 'U', '\0'}) StepColours(canvas, sign, 7);
  EXPECT_TRUE(canvas == before);
}

// --- Invert

TEST(InvertCells, MapsEachColourToItsOpposite) {
  // The pairs are 0 and 15, 7 and 8, and c and c + 8 for c in 1..6, so 1 goes to 9 and not to 14.
  // Each pair works both ways.
  const std::array<int, 16> opposite = {15, 9, 10, 11, 12, 13, 14, 8, 7, 1, 2, 3, 4, 5, 6, 0};
  for (const int back : {0, 7, 12}) {
    SCOPED_TRACE("back " + std::to_string(back));
    Canvas canvas = Filled(5);
    for (int y = 0; y <= kIconLast; ++y)
      for (int x = 0; x <= kIconLast; ++x) canvas.at(x, y) = static_cast<std::int16_t>((x * 3 + y) % 16);
    const Canvas before = canvas;
    InvertCells(canvas, back);
    for (int y = 0; y <= kIconLast; ++y) {
      for (int x = 0; x <= kIconLast; ++x) {
        const int was = before.at(x, y);
        // Background is not inverted, but other cells can turn into it: with back 12, colour 4
        // becomes 12 and cannot be told from background afterwards.
        ASSERT_EQ(canvas.at(x, y), was == back ? back : opposite[was]) << "colour " << was;
      }
    }
    EXPECT_EQ(MarginDifferences(canvas, before), std::vector<std::string>{});
  }
}

// The first pass turns 7 into the back colour 8, so the second skips that cell and the 7 is lost.
// The 15 goes to 0 and back, as neither is the back colour.
TEST(InvertCells, ACellTurnedIntoTheBackColourStaysBackground) {
  Canvas canvas = Filled(8);
  canvas.at(3, 3) = 7;
  canvas.at(4, 4) = 15;
  InvertCells(canvas, 8);
  EXPECT_EQ(canvas.at(3, 3), 8);
  EXPECT_EQ(canvas.at(4, 4), 0);
  InvertCells(canvas, 8);
  EXPECT_EQ(canvas.at(3, 3), 8);
  EXPECT_EQ(canvas.at(4, 4), 15);
}

TEST(InvertCells, TwiceRestoresAnIconWhoseColoursNeverMeetTheBackColour) {
  const std::array<int, 16> opposite = {15, 9, 10, 11, 12, 13, 14, 8, 7, 1, 2, 3, 4, 5, 6, 0};
  std::mt19937 rng(99);
  for (int run = 0; run < kRuns; ++run) {
    const int back = run % 16;
    std::vector<int> colours;
    // Leaves out the one colour that would invert into the back colour, such as 8 for back 7. The
    // back colour itself may stay in, since both passes skip it.
    for (int c = 0; c < 16; ++c)
      if (c != opposite[back]) colours.push_back(c);
    Canvas canvas = RandomCanvas(rng, colours);
    const Canvas before = canvas;
    InvertCells(canvas, back);
    InvertCells(canvas, back);
    ASSERT_TRUE(canvas == before) << "back " << back;
  }
}

// --- Flip and rotate

TEST(FlipAndRotate, MoveTheCornersTheRightWay) {
  // Corners 1..4 clockwise from top left, and a cell beside the top-left one.
  Canvas canvas = Filled(7);
  canvas.at(0, 0) = 1;
  canvas.at(39, 0) = 2;
  canvas.at(39, 39) = 3;
  canvas.at(0, 39) = 4;
  canvas.at(1, 0) = 5;
  // A right turn sends (x, y) to (39 - y, x), so the 5 at (1, 0) goes to (39, 1). A left turn
  // sends it to (y, 39 - x), which gives (0, 38).
  struct Case {
    void (*apply)(Canvas&, char);
    char letter;
    std::array<int, 4> corners;  // new top left, top right, bottom right, bottom left
    int x5, y5;                  // where the cell beside the top left corner goes
  };
  const Case cases[] = {
      {FlipCells, 'V', {4, 3, 2, 1}, 1, 39},
      {FlipCells, 'H', {2, 1, 4, 3}, 38, 0},
      {RotateCells, 'R', {4, 1, 2, 3}, 39, 1},
      {RotateCells, 'L', {2, 3, 4, 1}, 0, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter));
    Canvas turned = canvas;
    c.apply(turned, c.letter);
    EXPECT_EQ(turned.at(0, 0), c.corners[0]);
    EXPECT_EQ(turned.at(39, 0), c.corners[1]);
    EXPECT_EQ(turned.at(39, 39), c.corners[2]);
    EXPECT_EQ(turned.at(0, 39), c.corners[3]);
    EXPECT_EQ(turned.at(c.x5, c.y5), 5);
  }
}

TEST(FlipAndRotate, RestoreTheIconAndLeaveTheMarginAlone) {
  // A plain function pointer holds each sequence, so the lambdas in the table must not capture
  // anything.
  struct Case {
    const char* name;
    void (*apply)(Canvas&);
  };
  const Case cases[] = {
      {"V V", [](Canvas& c) { FlipCells(c, 'V'); FlipCells(c, 'V'); }},
      {"H H", [](Canvas& c) { FlipCells(c, 'H'); FlipCells(c, 'H'); }},
      {"R x4", [](Canvas& c) { for (int i = 0; i < 4; ++i) RotateCells(c, 'R'); }},
      {"L x4", [](Canvas& c) { for (int i = 0; i < 4; ++i) RotateCells(c, 'L'); }},
      {"R L", [](Canvas& c) { RotateCells(c, 'R'); RotateCells(c, 'L'); }},
      {"L R", [](Canvas& c) { RotateCells(c, 'L'); RotateCells(c, 'R'); }},
      {"V H R R", [](Canvas& c) {
         // The two flips together turn the icon by 180 degrees, and the two right turns add the
         // other 180.
         FlipCells(c, 'V');
         FlipCells(c, 'H');
         RotateCells(c, 'R');
         RotateCells(c, 'R');
       }},
  };
  std::mt19937 rng(40);
  for (const Case& c : cases) {
    for (int run = 0; run < 8; ++run) {
      SCOPED_TRACE(std::string(c.name) + " run " + std::to_string(run));
      Canvas canvas = RandomCanvas(rng);
      const Canvas before = canvas;
      c.apply(canvas);
      ASSERT_TRUE(canvas == before);
    }
  }
  // A single flip or turn changes the icon but no margin cell.
  using Transform = void (*)(Canvas&, char);
  const std::pair<Transform, char> singles[] = {{FlipCells, 'V'}, {FlipCells, 'H'}, {RotateCells, 'R'}, {RotateCells, 'L'}};
  for (const auto& [apply, letter] : singles) {
    SCOPED_TRACE(std::string(1, letter));
    Canvas canvas = RandomCanvas(rng);
    const Canvas before = canvas;
    apply(canvas, letter);
    // A transform that did nothing would pass all the round trips above, so a single one has to
    // show a change.
    EXPECT_FALSE(IconDifferences(canvas, before).empty());
    EXPECT_EQ(MarginDifferences(canvas, before), std::vector<std::string>{});
  }
}

TEST(FlipAndRotate, ContentKeptInTheMarginComesBackUnflipped) {
  std::mt19937 rng(41);
  Shifter s{RandomCanvas(rng)};
  const Canvas before = s.canvas;
  // Five left shifts move columns 0..4 to -5..-1, outside the 0..39 that the flip and the turn
  // work on, and five right shifts bring them back as they were.
  EXPECT_EQ(s.shift('L', 5), 5);
  FlipCells(s.canvas, 'H');
  RotateCells(s.canvas, 'R');
  EXPECT_EQ(s.shift('R', 5), 5);
  // Columns 0..4 spent the flip and turn in the margin.
  EXPECT_EQ(Differences(s.canvas, before, 0, 4, 0, kIconLast), std::vector<std::string>{});
}

// Cells are 16 bits wide, but a flip passes on only the low 8: 0x0123 becomes 0x23, and -1, with
// all bits set, becomes 255. The colours 0..15 come through whole.
TEST(FlipCells, KeepsOnlyTheLowByteOfEachCell) {
  Canvas canvas = Filled(7);
  canvas.at(0, 0) = 0x0123;
  canvas.at(1, 0) = -1;
  canvas.at(2, 0) = 15;
  FlipCells(canvas, 'H');
  EXPECT_EQ(canvas.at(39, 0), 0x23);
  EXPECT_EQ(canvas.at(38, 0), 255);
  EXPECT_EQ(canvas.at(37, 0), 15);

  // Rotation keeps the full 16 bits.
  canvas.at(0, 0) = -300;
  // The -300 is written after the flip, which would have cut it to 212. A right turn takes (0, 0)
  // to (39, 0).
  RotateCells(canvas, 'R');
  EXPECT_EQ(canvas.at(39, 0), -300);
}

}  // namespace
}  // namespace tesserak::editor
