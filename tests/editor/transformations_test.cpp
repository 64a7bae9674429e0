// The whole-icon transformations: the canvas algorithms on their own, the
// editor commands that run them, and the panel controls in the running editor.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/canvas.h"
#include "editor/editor.h"
#include "editor/icon_transforms.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/headless_fixture.h"

namespace tesserak::editor {
namespace {

// Checks the whole-icon transformations in three layers that build on one another. The first calls
// the canvas algorithms directly and compares cells with written-out numbers or with a copy taken
// beforehand. The second runs the editor commands and expects the same canvas as the matching
// algorithm gives, plus the right saved, blank and offset state. The third clicks the panel's
// controls: the helpers queue steps on an EditorRun's script, state is read when a step runs, and
// Leave, called last, starts the run. Random canvases use fixed seeds, so a failure repeats.
constexpr int kRuns = 40;

// Fills margin and icon alike. The list must not be empty, since its size is the divisor, and a
// repeated entry weighs more: {7, 7, 7, 3, 0} makes about three cells in five colour 7. Plain
// rng() % size is used, and the standard fixes the output of mt19937, so a seed gives the same
// canvas with any standard library.
Canvas RandomCanvas(std::mt19937& rng, const std::vector<int>& colours) {
  Canvas canvas;
  for (int x = kCanvasMin; x <= kCanvasMax; ++x)
    for (int y = kCanvasMin; y <= kCanvasMax; ++y)
      canvas.at(x, y) = static_cast<std::int16_t>(colours[rng() % colours.size()]);
  return canvas;
}

Canvas RandomCanvas(std::mt19937& rng) {
  return RandomCanvas(rng, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
}

// Cells of columns x1..x2 and rows y1..y2 that differ between a and b, as
// "(x,y)" texts so that a failure shows where.
std::vector<std::string> Differences(const Canvas& a, const Canvas& b, int x1, int x2, int y1, int y2) {
  // Both bounds are inclusive. An empty result means the regions agree, so callers compare it with
  // an empty vector, and a mismatch then prints the differing cells.
  std::vector<std::string> cells;
  for (int x = x1; x <= x2; ++x)
    for (int y = y1; y <= y2; ++y)
      if (a.at(x, y) != b.at(x, y)) cells.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
  return cells;
}

// Restricts the comparison to the visible 40 x 40 cells, for cases where the margin may rightly
// differ.
std::vector<std::string> IconDifferences(const Canvas& a, const Canvas& b) {
  return Differences(a, b, 0, kIconLast, 0, kIconLast);
}

// Margin cells (outside 0..39 x 0..39) that differ.
std::vector<std::string> MarginDifferences(const Canvas& a, const Canvas& b) {
  // Walks the full canvas and skips visible cells, because the margin is a frame around the icon
  // and not one rectangle that Differences could take.
  std::vector<std::string> cells;
  for (int x = kCanvasMin; x <= kCanvasMax; ++x)
    for (int y = kCanvasMin; y <= kCanvasMax; ++y)
      if (!Canvas::visible(x, y) && a.at(x, y) != b.at(x, y))
        cells.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ")");
  return cells;
}

// Keeps a canvas together with the two offsets that ShiftCells reads and updates, as the limit of
// 39 is judged by the offsets and not by the canvas content. Built from a canvas alone, it starts
// with both offsets at 0.
struct Shifter {
  Canvas canvas;
  std::int16_t shiftX = 0;
  std::int16_t shiftY = 0;
  bool shift(char direction) { return ShiftCells(canvas, direction, shiftX, shiftY); }
  // Goes on after a refusal and counts the accepted shifts, so a result equal to times means that
  // none was refused.
  int shift(char direction, int times) {
    int accepted = 0;
    for (int i = 0; i < times; ++i) accepted += shift(direction);
    return accepted;
  }
};

// --- Shifts

TEST(ShiftCells, AcceptsThirtyNineShiftsPerDirectionAndRefusesTheFortieth) {
  for (char direction : {'U', 'D', 'L', 'R'}) {
    SCOPED_TRACE(std::string("direction ") + direction);
    std::mt19937 rng(11);
    Shifter s{RandomCanvas(rng)};
    EXPECT_EQ(s.shift(direction, 39), 39);
    const bool vertical = direction == 'U' || direction == 'D';
    // Up and left count downwards: 39 shifts 'U' leave shiftY at -39, while 39 shifts 'D' leave it
    // at 39.
    const int sign = direction == 'U' || direction == 'L' ? -1 : 1;
    EXPECT_EQ(vertical ? s.shiftY : s.shiftX, 39 * sign);
    EXPECT_EQ(vertical ? s.shiftX : s.shiftY, 0);

    // Taken at the limit, so that the refused fortieth shift can be shown to move no cell as well
    // as no offset.
    const Canvas atLimit = s.canvas;
    EXPECT_FALSE(s.shift(direction));
    EXPECT_EQ(vertical ? s.shiftY : s.shiftX, 39 * sign);
    EXPECT_TRUE(s.canvas == atLimit);

    // The other axis and the way back stay open.
    const char across = vertical ? 'L' : 'U';
    EXPECT_TRUE(s.shift(across));
    const char back = direction == 'U' ? 'D' : direction == 'D' ? 'U' : direction == 'L' ? 'R' : 'L';
    EXPECT_TRUE(s.shift(back));
    // The shift across does not touch this axis, so the single step back is what turns 39 into 38.
    EXPECT_EQ(vertical ? s.shiftY : s.shiftX, 38 * sign);
  }
}

TEST(ShiftCells, OtherLettersChangeNothing) {
  std::mt19937 rng(12);
  Shifter s{RandomCanvas(rng)};
  const Canvas before = s.canvas;
  // Letters are case-sensitive: the lower-case 'u' is refused like any other unknown character.
  for (char direction : {'u', 'X', '+', '\0'}) EXPECT_FALSE(s.shift(direction));
  EXPECT_TRUE(s.canvas == before);
  EXPECT_EQ(s.shiftX, 0);
  EXPECT_EQ(s.shiftY, 0);
}

// Any walk along one axis within the limits that comes back to where it
// started restores the icon and the margin around it. Horizontally that is
// the whole ring of columns -21..60 over rows -21..60; vertically every
// column but the two at each edge, whose ends the walk may push content
// through.
TEST(ShiftCells, WalksAlongOneAxisThatReturnRestoreTheCanvas) {
  std::mt19937 rng(2024);
  for (int run = 0; run < kRuns; ++run) {
    // Odd runs walk vertically and even runs horizontally, which splits the 40 runs evenly.
    const bool vertical = run % 2 == 1;
    const char minus = vertical ? 'U' : 'L';
    const char plus = vertical ? 'D' : 'R';
    Shifter s{RandomCanvas(rng)};
    const Canvas before = s.canvas;
    // A reference, not a copy: the loop that walks home has to see the offset change with each
    // accepted shift.
    std::int16_t& offset = vertical ? s.shiftY : s.shiftX;

    // Random walk, with runs to each limit now and then.
    std::string walk;
    // Gives 50 to 299 random steps before the walk turns home.
    const int steps = 50 + static_cast<int>(rng() % 250);
    for (int i = 0; i < steps; ++i) {
      const char step = rng() % 2 ? plus : minus;
      // About one step in forty becomes a run to the limit. The inner loop ends because ShiftCells
      // refuses once the offset reaches 39 in that direction. Refused steps are left out of walk,
      // so the text in the trace holds just the shifts that took effect.
      if (rng() % 40 == 0) {
        while (s.shift(step)) walk += step;
        continue;
      }
      if (s.shift(step)) walk += step;
    }
    // Steps towards zero, for instance twelve times minus from an offset of 12. The assertion also
    // ends the test should such a step be refused, since the offset would then stay put and the
    // loop would not finish.
    while (offset != 0) {
      const char step = offset > 0 ? minus : plus;
      ASSERT_TRUE(s.shift(step));
      walk += step;
    }
    SCOPED_TRACE("run " + std::to_string(run) + ", walk " + walk);
    EXPECT_EQ(IconDifferences(s.canvas, before), std::vector<std::string>{});
    if (vertical) {
      // An offset of at most 39 is less than the 84 rows of a column, so content runs over into
      // the next column at most. That is why leaving out two columns at each edge is enough.
      EXPECT_EQ(Differences(s.canvas, before, -20, 59, kCanvasMin, kCanvasMax), std::vector<std::string>{});
    } else {
      EXPECT_EQ(Differences(s.canvas, before, -21, 60, -21, 60), std::vector<std::string>{});
    }
  }
}

TEST(ShiftCells, ThirtyNineEachWayRestoresTheIcon) {
  std::mt19937 rng(5);
  for (const std::string thereAndBack : {"UD", "DU", "LR", "RL"}) {
    SCOPED_TRACE(thereAndBack);
    Shifter s{RandomCanvas(rng)};
    const Canvas before = s.canvas;
    EXPECT_EQ(s.shift(thereAndBack[0], 39), 39);
    // Guards against a shift that reports success without moving anything, which would make the
    // comparison after the way back pass for nothing.
    EXPECT_FALSE(IconDifferences(s.canvas, before).empty());
    // The way back needs the margin intact. After 39 left shifts column 0 stands at 0 - 39 + 82 =
    // 43, wrapped round the ring of 82 columns, and 39 right shifts must bring it home from there.
    EXPECT_EQ(s.shift(thereAndBack[1], 39), 39);
    EXPECT_EQ(IconDifferences(s.canvas, before), std::vector<std::string>{});
  }
}

// Works through the ring of 82 columns, -21..60. Column 0 moved 22 to the left would be at -22,
// one past the ring's left end, and so comes in again at -22 + 82 = 60. Column 1 has just reached
// the left end, -21.
TEST(ShiftCells, TwentyTwoLeftShiftsPutColumnZeroAtTheFarEndOfTheRing) {
  std::mt19937 rng(22);
  Shifter s{RandomCanvas(rng)};
  const Canvas before = s.canvas;
  EXPECT_EQ(s.shift('L', 22), 22);
  for (int y = -21; y <= 60; ++y) {
    ASSERT_EQ(s.canvas.at(60, y), before.at(0, y)) << "row " << y;
    // The column that wrapped last is copied into both edge columns.
    ASSERT_EQ(s.canvas.at(61, y), before.at(0, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(-22, y), before.at(0, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(-21, y), before.at(1, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(0, y), before.at(22, y)) << "row " << y;
  }
  // Rows -22 and 61 move along without wrapping.
  for (int x = -22; x <= 38; ++x) {
    // The bound 38 comes from the source column x + 22, which reaches 60 at x = 38.
    ASSERT_EQ(s.canvas.at(x, -22), before.at(x + 22, -22)) << "column " << x;
    ASSERT_EQ(s.canvas.at(x, 61), before.at(x + 22, 61)) << "column " << x;
  }
}

// The mirror case of the left wrap, after a single step: column 60 leaves the ring on the right
// and enters at -21, and both edge columns, -22 and 61, receive a copy of it.
TEST(ShiftCells, OneRightShiftWrapsColumnSixtyToTheLeftEdge) {
  std::mt19937 rng(1);
  Shifter s{RandomCanvas(rng)};
  const Canvas before = s.canvas;
  ASSERT_TRUE(s.shift('R'));
  for (int y = -21; y <= 60; ++y) {
    ASSERT_EQ(s.canvas.at(-21, y), before.at(60, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(-22, y), before.at(60, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(61, y), before.at(60, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(0, y), before.at(-1, y)) << "row " << y;
  }
  // The outermost rows do not take part in the ring. In row -22 the value at column -22 stays and
  // is also copied into column -21, where rows -21..60 would show the wrapped column 60.
  EXPECT_EQ(s.canvas.at(-22, -22), before.at(-22, -22));
  EXPECT_EQ(s.canvas.at(-21, -22), before.at(-22, -22));
  EXPECT_EQ(s.canvas.at(61, 61), before.at(60, 61));
}

// Vertical movement treats the columns as one long run, in which row 61 of a column is followed by
// row -22 of the next. Content pushed off the bottom therefore lands at the top of the column to
// its right, and the way up reverses this.
TEST(ShiftCells, VerticalShiftsRunOnIntoTheNeighbouringColumn) {
  std::mt19937 rng(23);
  Shifter s{RandomCanvas(rng)};
  const Canvas before = s.canvas;
  EXPECT_EQ(s.shift('D', 23), 23);
  for (int x = -21; x <= 60; ++x) {
    // Row 39 moved down by 23 would be row 62, one past the last row 61, so it appears as row -22
    // of column x + 1. The loop starts at -21 because column -22 stays where it is, and stops at
    // 60 so that x + 1 is still on the canvas.
    ASSERT_EQ(s.canvas.at(x + 1, -22), before.at(x, 39)) << "column " << x;
  }
  for (int x = -21; x <= 61; ++x) ASSERT_EQ(s.canvas.at(x, 39), before.at(x, 16)) << "column " << x;
  // Column -22 never moves down.
  EXPECT_EQ(Differences(s.canvas, before, -22, -22, kCanvasMin, kCanvasMax), std::vector<std::string>{});

  // Starts again from the untouched canvas with zero offsets, so the 23 shifts down have no part
  // in what is checked here.
  Shifter up{before};
  ASSERT_TRUE(up.shift('U'));
  for (int x = -22; x <= 60; ++x) {
    ASSERT_EQ(up.canvas.at(x, 61), before.at(x + 1, -22)) << "column " << x;
    ASSERT_EQ(up.canvas.at(x, 0), before.at(x, 1)) << "column " << x;
  }
  // Column 61 never moves up.
  EXPECT_EQ(Differences(up.canvas, before, 61, 61, kCanvasMin, kCanvasMax), std::vector<std::string>{});
}

// --- Float and Sink

TEST(DrawButtonEdge, DrawsBothEdgesWithTheCornersOfTheRightColour) {
  struct Case {
    int style;
    std::int16_t first;   // top and left
    std::int16_t second;  // bottom and right
  };
  // Style 1 alone puts 15 on the top and left. The entries 2 and -1 pin down that other values act
  // like 0.
  for (const Case c : {Case{1, 15, 0}, Case{0, 0, 15}, Case{2, 0, 15}, Case{-1, 0, 15}}) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    Canvas canvas;
    canvas.fill(7);
    DrawButtonEdge(canvas, c.style);
    EXPECT_EQ(canvas.at(0, 0), c.first);
    // The two mixed corners show which edge owns them: top right goes with the top and left
    // colour, bottom left with the bottom and right colour.
    EXPECT_EQ(canvas.at(39, 0), c.first);
    EXPECT_EQ(canvas.at(0, 39), c.second);
    EXPECT_EQ(canvas.at(39, 39), c.second);
    for (int i = 1; i <= 38; ++i) {
      ASSERT_EQ(canvas.at(i, 0), c.first) << i;
      ASSERT_EQ(canvas.at(0, i), c.first) << i;
      ASSERT_EQ(canvas.at(i, 39), c.second) << i;
      ASSERT_EQ(canvas.at(39, i), c.second) << i;
    }
    // An untouched canvas of the same fill serves as the reference for showing that the inside of
    // the icon and the margin kept their colour.
    Canvas grey;
    grey.fill(7);
    EXPECT_EQ(Differences(canvas, grey, 1, 38, 1, 38), std::vector<std::string>{});
    EXPECT_EQ(MarginDifferences(canvas, grey), std::vector<std::string>{});
  }
}

// --- Shadow

TEST(CastShadow, ShadowColourDependsOnTheBackColour) {
  struct Case {
    int back;
    std::int16_t shadow;
  };
  // The shadow is colour 0 unless the background is itself 0, where it would not show; then it is
  // 8.
  for (const Case c : {Case{0, 8}, Case{7, 0}, Case{8, 0}, Case{15, 0}}) {
    SCOPED_TRACE("back " + std::to_string(c.back));
    Canvas canvas;
    canvas.fill(static_cast<std::int16_t>(c.back));
    canvas.at(10, 10) = 4;
    CastShadow(canvas, 1, c.back);
    EXPECT_EQ(canvas.at(11, 11), c.shadow);
    EXPECT_EQ(canvas.at(10, 10), 4);
    EXPECT_EQ(canvas.at(12, 12), c.back);  // shadows cast no shadow
    // The shadow falls diagonally, down and to the right by the same distance, so the direct
    // neighbours stay background.
    EXPECT_EQ(canvas.at(11, 10), c.back);
    EXPECT_EQ(canvas.at(10, 11), c.back);
  }
}

TEST(CastShadow, FallsOnlyOnBackgroundAtTheGivenDistance) {
  Canvas canvas;
  canvas.fill(7);
  // (5,5) casts onto the painted (7,7), which casts onto (9,9).
  canvas.at(5, 5) = 2;
  canvas.at(7, 7) = 2;
  // The last visible cell, chosen because its shadow at distance 2 falls on (41,41), outside the
  // icon.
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
  // Colour 0 is in the list on purpose: it equals the shadow colour here, yet a cell that had it
  // beforehand is painted and casts like the rest. Three entries of 7 leave enough background for
  // shadows to fall on.
  Canvas random = RandomCanvas(rng, {7, 7, 7, 3, 0});
  const Canvas before = random;
  CastShadow(random, 1, 7);
  for (int x = kCanvasMin; x <= kCanvasMax; ++x) {
    for (int y = kCanvasMin; y <= kCanvasMax; ++y) {
      // Restates the rule from the target's side. Sources are the icon cells 0..39, so at distance
      // 1 the targets are 1..40. Both conditions read the canvas as it was before the call; with
      // the changed one, a new shadow would count as a source.
      const bool cast = x >= 1 && x <= 40 && y >= 1 && y <= 40 && before.at(x - 1, y - 1) != 7 && before.at(x, y) == 7;
      ASSERT_EQ(random.at(x, y), cast ? 0 : before.at(x, y)) << x << "," << y;
    }
  }
}

// --- Colour steps

TEST(StepColours, StepsEveryColourAndSkipsTheBackColour) {
  struct Case {
    int back;
    std::array<int, 16> increase;  // result for colours 0..15
    std::array<int, 16> decrease;
  };
  // Back-coloured cells stay, and a step onto the back colour goes one further: with back 7, 6
  // rises to 8 and 8 falls to 6. The ends hold, 15 on the way up and 0 on the way down. Where
  // going one further would land on an end, the cell stays too: with back 14, 13 does not rise to
  // 15, and with back 1, 2 does not fall to 0. With back 0, colour 1 cannot fall.
  const Case cases[] = {
      {0, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {1, {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, {0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {7, {1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12, 13, 14, 15, 15}, {0, 0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14}},
      {14, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 14, 15}, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13}},
  };
  for (const Case& c : cases) {
    for (const char sign : {'+', '-'}) {
      SCOPED_TRACE("back " + std::to_string(c.back) + " sign " + sign);
      Canvas canvas;
      canvas.fill(3);
      // Every colour in each row of the icon, and a margin cell of each colour.
      for (int y = 0; y <= kIconLast; ++y)
        for (int x = 0; x <= kIconLast; ++x) canvas.at(x, y) = static_cast<std::int16_t>((x + y) % 16);
      // Column 40 is the first one right of the icon, so a loop that ran one column too far would
      // be caught with whichever colour it changed.
      for (int k = 0; k < 16; ++k) canvas.at(40, k) = static_cast<std::int16_t>(k);
      const Canvas before = canvas;
      StepColours(canvas, sign, c.back);
      const auto& expected = sign == '+' ? c.increase : c.decrease;
      // The colour a cell had before the call is the index into the expected table.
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
  // The pairs are 0 and 15, 7 and 8, and otherwise c and c + 8, such as 1 and 9 or 6 and 14. The
  // table is its own inverse, which the round-trip test relies on.
  const std::array<int, 16> opposite = {15, 9, 10, 11, 12, 13, 14, 8, 7, 1, 2, 3, 4, 5, 6, 0};
  for (const int back : {0, 7, 12}) {
    SCOPED_TRACE("back " + std::to_string(back));
    Canvas canvas;
    canvas.fill(5);
    for (int y = 0; y <= kIconLast; ++y)
      for (int x = 0; x <= kIconLast; ++x) canvas.at(x, y) = static_cast<std::int16_t>((x * 3 + y) % 16);
    const Canvas before = canvas;
    InvertCells(canvas, back);
    for (int y = 0; y <= kIconLast; ++y) {
      for (int x = 0; x <= kIconLast; ++x) {
        const int was = before.at(x, y);
        // Background cells are exempt, but a cell may well turn into the back colour: with back 7,
        // an 8 becomes 7.
        ASSERT_EQ(canvas.at(x, y), was == back ? back : opposite[was]) << "colour " << was;
      }
    }
    EXPECT_EQ(MarginDifferences(canvas, before), std::vector<std::string>{});
  }
}

// Shows the case in which inverting loses information. With back 8, the 7 becomes 8 and from then
// on counts as background, so the second call leaves it at 8, while the 15 goes to 0 and returns.
TEST(InvertCells, ACellTurnedIntoTheBackColourStaysBackground) {
  Canvas canvas;
  canvas.fill(8);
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
    // Forty runs take the back colour through 0..15 twice and through 0..7 a third time.
    const int back = run % 16;
    std::vector<int> colours;
    // Leaves out the one colour that would turn into the back colour, for instance 8 when back is
    // 7. The back colour itself may stay in the list, since both calls skip it.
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
  Canvas canvas;
  canvas.fill(7);
  canvas.at(0, 0) = 1;
  canvas.at(39, 0) = 2;
  canvas.at(39, 39) = 3;
  canvas.at(0, 39) = 4;
  canvas.at(1, 0) = 5;
  struct Case {
    void (*apply)(Canvas&, char);
    char letter;
    std::array<int, 4> corners;  // new top left, top right, bottom right, bottom left
    int x5, y5;                  // where the cell beside the top left corner goes
  };
  // With 39 as the last index, 'V' sends (x,y) to (x, 39 - y), 'H' to (39 - x, y), 'R' to (39 - y,
  // x) and 'L' to (y, 39 - x). The cell at (1,0) thus lands on (1,39), (38,0), (39,1) and (0,38).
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
  struct Case {
    const char* name;
    void (*apply)(Canvas&);
  };
  // Each sequence adds up to no change at all. In the last one, the two flips together make a half
  // turn and the two right turns make the other half.
  const Case cases[] = {
      {"V V", [](Canvas& c) { FlipCells(c, 'V'); FlipCells(c, 'V'); }},
      {"H H", [](Canvas& c) { FlipCells(c, 'H'); FlipCells(c, 'H'); }},
      {"R x4", [](Canvas& c) { for (int i = 0; i < 4; ++i) RotateCells(c, 'R'); }},
      {"L x4", [](Canvas& c) { for (int i = 0; i < 4; ++i) RotateCells(c, 'L'); }},
      {"R L", [](Canvas& c) { RotateCells(c, 'R'); RotateCells(c, 'L'); }},
      {"L R", [](Canvas& c) { RotateCells(c, 'L'); RotateCells(c, 'R'); }},
      {"V H R R", [](Canvas& c) {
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
      // Compares the full canvas, margin included. Exact equality holds through FlipCells because
      // the random colours 0..15 fit into one byte.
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
    EXPECT_FALSE(IconDifferences(canvas, before).empty());
    EXPECT_EQ(MarginDifferences(canvas, before), std::vector<std::string>{});
  }
}

// The five left shifts move columns 0..4 to -5..-1, out of reach of the flip and the turn, which
// work on the visible cells. The five right shifts bring them back as they were. The other icon
// columns did get transformed and are therefore not compared.
TEST(FlipAndRotate, ContentKeptInTheMarginComesBackUnflipped) {
  std::mt19937 rng(41);
  Shifter s{RandomCanvas(rng)};
  const Canvas before = s.canvas;
  EXPECT_EQ(s.shift('L', 5), 5);
  FlipCells(s.canvas, 'H');
  RotateCells(s.canvas, 'R');
  EXPECT_EQ(s.shift('R', 5), 5);
  // Columns 0..4 spent the flip and turn in the margin.
  EXPECT_EQ(Differences(s.canvas, before, 0, 4, 0, kIconLast), std::vector<std::string>{});
}

TEST(FlipCells, KeepsOnlyTheLowByteOfEachCell) {
  Canvas canvas;
  canvas.fill(7);
  // Values wider than a byte make the loss visible: 0x0123 keeps 0x23, and -1, whose low byte is
  // 0xFF, comes back as 255 and not as -1.
  canvas.at(0, 0) = 0x0123;
  canvas.at(1, 0) = -1;
  canvas.at(2, 0) = 15;
  FlipCells(canvas, 'H');
  EXPECT_EQ(canvas.at(39, 0), 0x23);
  EXPECT_EQ(canvas.at(38, 0), 255);
  EXPECT_EQ(canvas.at(37, 0), 15);

  // Rotation keeps the full 16 bits.
  canvas.at(0, 0) = -300;
  RotateCells(canvas, 'R');
  EXPECT_EQ(canvas.at(39, 0), -300);
}

// --- The editor commands

class TransformCommands : public ::testing::Test {
 protected:
  // The members are constructed before this body runs, so the Editor already exists when the
  // graphics mode is entered.
  TransformCommands() { screen.enterGraphics(); }

  // A painted icon that counts as saved, so that a repaint shows.
  void PaintedIcon() {
    // The generator is seeded anew, so repeated calls give the same icon. shiftX and shiftY are
    // not reset; tests that count on zero offsets rely on the fresh fixture.
    std::mt19937 rng(77);
    editor.state.canvas = RandomCanvas(rng, {7, 7, 1, 4, 14});
    editor.state.backColour = 7;
    editor.state.blank = false;
    editor.state.saved = true;
  }
  // A cleared canvas, as the editor leaves it.
  void BlankIcon() {
    editor.state.canvas.fill(7);
    editor.state.backColour = 7;
    editor.state.blank = true;
    editor.state.saved = true;
  }

  // Has to be declared before editor, which is built from its platform; the reverse order of
  // destruction then also lets the editor go first.
  testing::HeadlessPlatform screen;
  Editor editor{screen.platform()};
};

TEST_F(TransformCommands, ShiftIconMovesTheIconAndKeepsTheOffsets) {
  PaintedIcon();
  Shifter expected{editor.state.canvas};
  // Two steps left and three right leave shiftX at 1; one up and two down leave shiftY at 1. The
  // same letters go to a bare Shifter, so the test also covers that the offsets carry over between
  // commands.
  for (const char direction : std::string("LLURRRDD")) {
    editor.ShiftIcon(direction);
    expected.shift(direction);
  }
  EXPECT_TRUE(editor.state.canvas == expected.canvas);
  EXPECT_EQ(editor.state.shiftX, 1);
  EXPECT_EQ(editor.state.shiftY, 1);
  EXPECT_FALSE(editor.state.saved);
}

TEST_F(TransformCommands, RefusedShiftStillRepaints) {
  PaintedIcon();
  // Puts the offset straight at the left limit, which saves 39 shifts. The cleared saved flag is
  // what reveals the repaint, as neither the cells nor the offset change.
  editor.state.shiftX = -39;
  const Canvas before = editor.state.canvas;
  editor.ShiftIcon('L');
  EXPECT_TRUE(editor.state.canvas == before);
  EXPECT_EQ(editor.state.shiftX, -39);
  EXPECT_FALSE(editor.state.saved);
}

TEST_F(TransformCommands, OnABlankCanvasOnlyFloatAndSinkChangeCells) {
  struct Case {
    const char* name;
    void (*run)(Editor&);
    bool repaints;
  };
  // The repaints column separates commands that skip the change but still repaint, which clears
  // saved, from the flip and the rotation, which leave at once and keep both flags.
  const Case cases[] = {
      {"shift", [](Editor& e) { e.ShiftIcon('R'); }, true},
      {"shadow", [](Editor& e) { e.ShadowEffect(2); }, true},
      {"increase", [](Editor& e) { e.ChangeColourValue('+'); }, true},
      {"invert", [](Editor& e) { e.InvertColours(); }, true},
      {"flip", [](Editor& e) { e.FlipIcon('V'); }, false},
      {"rotate", [](Editor& e) { e.RotateIcon('R'); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlankIcon();
    // A cell in an unusual colour, so that a change would show.
    editor.state.canvas.at(20, 20) = 3;
    const Canvas before = editor.state.canvas;
    c.run(editor);
    if (std::string(c.name) == "shadow") {
      // The cell at (20,20) casts over distance 2 onto background 7. ShadowEffect itself does not
      // ask whether the canvas is blank; in the running editor the shadow buttons refuse a blank
      // canvas, as ShadowButtonsCastShadows checks.
      EXPECT_EQ(editor.state.canvas.at(22, 22), 0);  // no guard of its own
    } else {
      EXPECT_TRUE(editor.state.canvas == before);
    }
    EXPECT_EQ(editor.state.shiftX, 0);
    EXPECT_EQ(editor.state.saved, !c.repaints);
    if (!c.repaints) {
      EXPECT_TRUE(editor.state.blank);
    }
  }

  for (const int style : {1, 0}) {
    BlankIcon();
    // Drawing the edge makes a blank canvas count as painted, so blank has to be cleared along
    // with saved.
    editor.FloatSink(style);
    EXPECT_EQ(editor.state.canvas.at(0, 0), style == 1 ? 15 : 0);
    EXPECT_EQ(editor.state.canvas.at(0, 39), style == 1 ? 0 : 15);
    EXPECT_FALSE(editor.state.blank);
    EXPECT_FALSE(editor.state.saved);
  }
}

// Takes the algorithms as the measure, so what is tested here is the wiring: the right function,
// letter or distance, and the back colour from the editor's state.
TEST_F(TransformCommands, EachCommandRunsItsAlgorithmWithTheBackColour) {
  struct Case {
    const char* name;
    void (*run)(Editor&);
    void (*expect)(Canvas&, int back);
  };
  const Case cases[] = {
      {"float", [](Editor& e) { e.FloatSink(1); }, [](Canvas& c, int) { DrawButtonEdge(c, 1); }},
      {"shadow", [](Editor& e) { e.ShadowEffect(1); }, [](Canvas& c, int b) { CastShadow(c, 1, b); }},
      {"decrease", [](Editor& e) { e.ChangeColourValue('-'); }, [](Canvas& c, int b) { StepColours(c, '-', b); }},
      {"invert", [](Editor& e) { e.InvertColours(); }, [](Canvas& c, int b) { InvertCells(c, b); }},
      {"flip", [](Editor& e) { e.FlipIcon('H'); }, [](Canvas& c, int) { FlipCells(c, 'H'); }},
      {"rotate", [](Editor& e) { e.RotateIcon('L'); }, [](Canvas& c, int) { RotateCells(c, 'L'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintedIcon();
    Canvas expected = editor.state.canvas;
    c.expect(expected, editor.state.backColour);
    // Makes sure the algorithm really alters this icon; otherwise a command that did nothing would
    // pass the next comparison.
    ASSERT_FALSE(expected == editor.state.canvas);
    c.run(editor);
    EXPECT_TRUE(editor.state.canvas == expected);
    EXPECT_FALSE(editor.state.saved);
    EXPECT_FALSE(editor.state.blank);
  }
}

}  // namespace
}  // namespace tesserak::editor

// --- The controls of the adjustment panel, clicked in the running editor

namespace tesserak::testing {
namespace {

using editor::Canvas;
using editor::EditorState;

// A control, clicked in its middle.
struct Control {
  // Goes into the failure trace, and has no part in finding the control; that is left to the box.
  const char* name;
  Box box;
};
constexpr Control kUp{"up arrow", layout::kUpArrow};
constexpr Control kLeft{"left arrow", layout::kLeftArrow};
constexpr Control kRight{"right arrow", layout::kRightArrow};
constexpr Control kDown{"down arrow", layout::kDownArrow};
constexpr Control kFloat{"Float", layout::kFloatButton};
constexpr Control kSink{"Sink", layout::kSinkButton};
constexpr Control kShadow1{"1 pixel", layout::kShadow1Button};
constexpr Control kShadow2{"2 pixel", layout::kShadow2Button};
constexpr Control kIncrease{"Increase", layout::kIncreaseButton};
constexpr Control kDecrease{"Decrease", layout::kDecreaseButton};
constexpr Control kInvert{"Invert Color", layout::kInvertButton};
constexpr Control kVertical{"Vertical", layout::kVerticalDot};
constexpr Control kHorizon{"Horizon", layout::kHorizonDot};
constexpr Control kClockWise{"Clock Wise", layout::kClockWiseDot};
constexpr Control kCounterClock{"Counter Clock", layout::kCounterClockDot};

// Time from a click's end until its command has surely run: the press
// animation takes 166 ms.
constexpr int kCommandMs = 300;

// Paints a few cells in several colours through the palette and the grid.
void PaintIcon(EditorRun& run) {
  // The tests below rely on some of these cells: colour 4 at (0,0) for movement and inversion, 14
  // at (12,30) for the shadow and the colour steps, and 0 at (39,0) for inversion.
  struct Cell {
    int colour, x, y;
  };
  for (const Cell c : {Cell{4, 0, 0}, Cell{4, 5, 3}, Cell{4, 6, 3}, Cell{14, 12, 30}, Cell{14, 39, 20}, Cell{1, 20, 39},
                       Cell{0, 39, 0}, Cell{0, 30, 10}})
    run.script().click(SwatchX(c.colour), SwatchY(c.colour)).click(GridX(c.x), GridY(c.y));
  // Runs as a script step, after the clicks. An ASSERT inside such a lambda leaves that lambda
  // alone, so the later steps still run.
  run.script().call([&run] {
    ASSERT_FALSE(run.state().blank);
    ASSERT_EQ(run.state().canvas.at(12, 30), 14);
  });
}

using Expectation = std::function<void(Canvas&, const EditorState&)>;

// Clicks the control and checks, once its command has run, that the canvas
// changed as `expect` does to a copy and that grid and preview show it.
void ClickControl(EditorRun& run, Control control, Expectation expect) {
  // Shared, because the steps run long after this function has returned: one step fills the canvas
  // in, a later one compares with it, and the captured pointers keep it alive until then.
  auto expected = std::make_shared<Canvas>();
  run.script()
      .call([&run, expected, expect] {
        *expected = run.state().canvas;
        // Computed from the state just before the click and not when the step is queued, so
        // several ClickControl calls in a row each start from the result of the one before.
        expect(*expected, run.state());
        EXPECT_FALSE(*expected == run.state().canvas) << "the command would change nothing here";
      })
      .click(control.box.centre().x, control.box.centre().y)
      .wait(kCommandMs)
      .call([&run, expected, control] {
        SCOPED_TRACE(control.name);
        EXPECT_FALSE(run.messageShowing());
        EXPECT_TRUE(run.state().canvas == *expected);
        EXPECT_TRUE(run.screenShowsCanvas());
        EXPECT_FALSE(run.state().blank);
        EXPECT_FALSE(run.state().saved);
      });
}

// On a blank canvas: clicks the control, checks that the message shows and
// nothing else changes, then closes the message with a key.
void ClickRefusedControl(EditorRun& run, Control control) {
  // Filled by the first step and read by two later ones, so it is shared in the same way as the
  // expected canvas in ClickControl.
  auto before = std::make_shared<Canvas>();
  run.script()
      .call([&run, before] {
        *before = run.state().canvas;
        ASSERT_TRUE(run.state().blank);
      })
      .click(control.box.centre().x, control.box.centre().y)
      .wait(kCommandMs)
      .call([&run, before, control] {
        SCOPED_TRACE(control.name);
        EXPECT_TRUE(run.messageShowing());
        // Probes four points of the panel, so a message that shows but is drawn in the wrong place
        // fails too.
        for (const auto& [x, y] : {std::pair{234, 184}, {386, 184}, {234, 206}, {386, 206}})
          EXPECT_EQ(run.pixel(x, y), 5) << "message panel at " << x << "," << y;
        EXPECT_GT(run.host.count(250, 192, 257, 199, 11), 0) << "its text starts at x 250";
        EXPECT_TRUE(run.state().canvas == *before);
        EXPECT_TRUE(run.state().blank);
      })
      .key(' ')
      .wait(100)
      .call([&run, before, control] {
        SCOPED_TRACE(control.name);
        EXPECT_FALSE(run.messageShowing());
        EXPECT_TRUE(run.state().canvas == *before);
        // Once the message is closed, the grid and preview must again match the canvas.
        EXPECT_TRUE(run.screenShowsCanvas());
      });
}

// Esc, and No should the save question come up; the editor then ends.
void Leave(EditorRun& run) {
  // Starts the queued script, so it must come last in a test: without it no click and no check
  // inside a step would run. The scriptDone check catches an editor that ends early and so skips
  // the remaining checks.
  run.script().key(27).wait(100).key('N');
  EXPECT_EQ(run.run(), 0);
  EXPECT_TRUE(run.script().scriptDone()) << "the editor ended before the script did";
}

// Works on copies of the offsets, as the state is const and the editor updates its own. Starting
// from the current values makes the limit apply as it does in the editor.
void Shifted(Canvas& canvas, const EditorState& state, char direction) {
  std::int16_t x = state.shiftX, y = state.shiftY;
  ASSERT_TRUE(editor::ShiftCells(canvas, direction, x, y));
}

TEST(AdjustmentControls, ArrowsShiftTheIcon) {
  EditorRun run;
  run.script().wait(10);
  // The refusals have to come before PaintIcon, because ClickRefusedControl needs a blank canvas.
  for (const Control c : {kUp, kLeft, kRight, kDown}) ClickRefusedControl(run, c);
  PaintIcon(run);
  // Follows the 4 painted at (0,0): right takes it to (1,0), down to (1,1), and left and up bring
  // it back with both offsets at 0.
  ClickControl(run, kRight, [](Canvas& c, const EditorState& s) { Shifted(c, s, 'R'); });
  run.script().call([&run] {
    EXPECT_TRUE(run.cellShows(1, 0, 4));
    EXPECT_EQ(run.state().shiftX, 1);
  });
  ClickControl(run, kDown, [](Canvas& c, const EditorState& s) { Shifted(c, s, 'D'); });
  run.script().call([&run] {
    EXPECT_TRUE(run.cellShows(1, 1, 4));
    EXPECT_EQ(run.state().shiftY, 1);
  });
  ClickControl(run, kLeft, [](Canvas& c, const EditorState& s) { Shifted(c, s, 'L'); });
  ClickControl(run, kUp, [](Canvas& c, const EditorState& s) { Shifted(c, s, 'U'); });
  run.script().call([&run] {
    EXPECT_TRUE(run.cellShows(0, 0, 4));
    EXPECT_EQ(run.state().shiftX, 0);
    EXPECT_EQ(run.state().shiftY, 0);
  });
  Leave(run);
}

TEST(AdjustmentControls, FloatAndSinkRunOnABlankCanvasToo) {
  EditorRun run;
  run.script().wait(10).call([&run] { ASSERT_TRUE(run.state().blank); });
  // Can use ClickControl although the canvas is blank: no message is expected, and the edge clears
  // the blank flag that ClickControl checks afterwards.
  ClickControl(run, kFloat, [](Canvas& c, const EditorState&) { editor::DrawButtonEdge(c, 1); });
  run.script().call([&run] {
    EXPECT_TRUE(run.cellShows(39, 0, 15));
    EXPECT_TRUE(run.cellShows(0, 39, 0));
  });
  PaintIcon(run);
  ClickControl(run, kSink, [](Canvas& c, const EditorState&) { editor::DrawButtonEdge(c, 0); });
  run.script().call([&run] {
    // Sink draws over the 4 that PaintIcon put at (0,0).
    EXPECT_TRUE(run.cellShows(0, 0, 0));
    EXPECT_TRUE(run.cellShows(39, 39, 15));
  });
  Leave(run);
}

TEST(AdjustmentControls, ShadowButtonsCastShadows) {
  EditorRun run;
  run.script().wait(10);
  for (const Control c : {kShadow1, kShadow2}) ClickRefusedControl(run, c);
  PaintIcon(run);
  ClickControl(run, kShadow1, [](Canvas& c, const EditorState& s) { editor::CastShadow(c, 1, s.backColour); });
  // The 14 at (12,30) casts onto (13,31), one cell further right and down.
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(13, 31, 0)); });
  // Works on the canvas that already holds the first shadow, whose cells now count as painted and
  // cast as well.
  ClickControl(run, kShadow2, [](Canvas& c, const EditorState& s) { editor::CastShadow(c, 2, s.backColour); });
  Leave(run);
}

TEST(AdjustmentControls, ColourValueButtonsStepTheColours) {
  EditorRun run;
  run.script().wait(10);
  for (const Control c : {kIncrease, kDecrease}) ClickRefusedControl(run, c);
  PaintIcon(run);
  ClickControl(run, kIncrease, [](Canvas& c, const EditorState& s) { editor::StepColours(c, '+', s.backColour); });
  // The 14 rises to 15 and then falls back to 14, so neither step meets the back colour or goes
  // beyond an end.
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(12, 30, 15)); });
  ClickControl(run, kDecrease, [](Canvas& c, const EditorState& s) { editor::StepColours(c, '-', s.backColour); });
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(12, 30, 14)); });
  Leave(run);
}

TEST(AdjustmentControls, InvertButtonInvertsTheColours) {
  EditorRun run;
  run.script().wait(10);
  ClickRefusedControl(run, kInvert);
  PaintIcon(run);
  ClickControl(run, kInvert, [](Canvas& c, const EditorState& s) { editor::InvertCells(c, s.backColour); });
  run.script().call([&run] {
    // The 4 at (0,0) becomes 12, and the 0 at (39,0) becomes 15.
    EXPECT_TRUE(run.cellShows(0, 0, 12));
    EXPECT_TRUE(run.cellShows(39, 0, 15));
  });
  Leave(run);
}

TEST(AdjustmentControls, FlipButtonsMirrorTheIcon) {
  EditorRun run;
  run.script().wait(10);
  for (const Control c : {kVertical, kHorizon}) ClickRefusedControl(run, c);
  PaintIcon(run);
  ClickControl(run, kVertical, [](Canvas& c, const EditorState&) { editor::FlipCells(c, 'V'); });
  // The 4 goes from the top left to the bottom left, and the second flip, applied to that result,
  // takes it to the bottom right.
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(0, 39, 4)); });
  ClickControl(run, kHorizon, [](Canvas& c, const EditorState&) { editor::FlipCells(c, 'H'); });
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(39, 39, 4)); });
  Leave(run);
}

TEST(AdjustmentControls, RotateButtonsTurnTheIcon) {
  EditorRun run;
  run.script().wait(10);
  for (const Control c : {kClockWise, kCounterClock}) ClickRefusedControl(run, c);
  PaintIcon(run);
  ClickControl(run, kClockWise, [](Canvas& c, const EditorState&) { editor::RotateCells(c, 'R'); });
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(39, 0, 4)); });
  // The first left turn undoes the right turn and puts the 4 back at (0,0). The second takes it to
  // (0,39), a place that differs from the start and so shows the direction.
  ClickControl(run, kCounterClock, [](Canvas& c, const EditorState&) { editor::RotateCells(c, 'L'); });
  ClickControl(run, kCounterClock, [](Canvas& c, const EditorState&) { editor::RotateCells(c, 'L'); });
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(0, 39, 4)); });
  Leave(run);
}

}  // namespace
}  // namespace tesserak::testing
