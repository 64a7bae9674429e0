// The shifts of the whole icon: how far they go, what wraps and what returns.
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

TEST(ShiftCells, AcceptsThirtyNineShiftsPerDirectionAndRefusesTheFortieth) {
  for (char direction : {'U', 'D', 'L', 'R'}) {
    SCOPED_TRACE(std::string("direction ") + direction);
    Shifter s = RandomShifter(11);
    EXPECT_EQ(s.shift(direction, 39), 39);
    const bool vertical = direction == 'U' || direction == 'D';
    const int sign = direction == 'U' || direction == 'L' ? -1 : 1;
    EXPECT_EQ(vertical ? s.shiftY : s.shiftX, 39 * sign);
    EXPECT_EQ(vertical ? s.shiftX : s.shiftY, 0);

    const Canvas atLimit = s.canvas;
    EXPECT_FALSE(s.shift(direction));
    EXPECT_EQ(vertical ? s.shiftY : s.shiftX, 39 * sign);
    EXPECT_TRUE(s.canvas == atLimit);

    // The other axis and the way back stay open.
    const char across = vertical ? 'L' : 'U';
    EXPECT_TRUE(s.shift(across));
    const char back = direction == 'U' ? 'D' : direction == 'D' ? 'U' : direction == 'L' ? 'R' : 'L';
    EXPECT_TRUE(s.shift(back));
    EXPECT_EQ(vertical ? s.shiftY : s.shiftX, 38 * sign);
  }
}

TEST(ShiftCells, OtherLettersChangeNothing) {
  Shifter s = RandomShifter(12);
  const Canvas before = s.canvas;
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
    const bool vertical = run % 2 == 1;
    const char minus = vertical ? 'U' : 'L';
    const char plus = vertical ? 'D' : 'R';
    Shifter s{RandomCanvas(rng)};
    const Canvas before = s.canvas;
    std::int16_t& offset = vertical ? s.shiftY : s.shiftX;

    // Random walk, with runs to each limit now and then.
    std::string walk;
    const int steps = 50 + static_cast<int>(rng() % 250);
    for (int i = 0; i < steps; ++i) {
      const char step = rng() % 2 ? plus : minus;
      if (rng() % 40 == 0) {
        while (s.shift(step)) walk += step;
        continue;
      }
      if (s.shift(step)) walk += step;
    }
    while (offset != 0) {
      const char step = offset > 0 ? minus : plus;
      ASSERT_TRUE(s.shift(step));
      walk += step;
    }
    SCOPED_TRACE("run " + std::to_string(run) + ", walk " + walk);
    EXPECT_EQ(IconDifferences(s.canvas, before), std::vector<std::string>{});
    if (vertical) {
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
    EXPECT_FALSE(IconDifferences(s.canvas, before).empty());
    EXPECT_EQ(s.shift(thereAndBack[1], 39), 39);
    EXPECT_EQ(IconDifferences(s.canvas, before), std::vector<std::string>{});
  }
}

TEST(ShiftCells, TwentyTwoLeftShiftsPutColumnZeroAtTheFarEndOfTheRing) {
  Shifter s = RandomShifter(22);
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
    ASSERT_EQ(s.canvas.at(x, -22), before.at(x + 22, -22)) << "column " << x;
    ASSERT_EQ(s.canvas.at(x, 61), before.at(x + 22, 61)) << "column " << x;
  }
}

TEST(ShiftCells, OneRightShiftWrapsColumnSixtyToTheLeftEdge) {
  Shifter s = RandomShifter(1);
  const Canvas before = s.canvas;
  ASSERT_TRUE(s.shift('R'));
  for (int y = -21; y <= 60; ++y) {
    ASSERT_EQ(s.canvas.at(-21, y), before.at(60, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(-22, y), before.at(60, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(61, y), before.at(60, y)) << "row " << y;
    ASSERT_EQ(s.canvas.at(0, y), before.at(-1, y)) << "row " << y;
  }
  EXPECT_EQ(s.canvas.at(-22, -22), before.at(-22, -22));
  EXPECT_EQ(s.canvas.at(-21, -22), before.at(-22, -22));
  EXPECT_EQ(s.canvas.at(61, 61), before.at(60, 61));
}

TEST(ShiftCells, VerticalShiftsRunOnIntoTheNeighbouringColumn) {
  Shifter s = RandomShifter(23);
  const Canvas before = s.canvas;
  EXPECT_EQ(s.shift('D', 23), 23);
  for (int x = -21; x <= 60; ++x) {
    ASSERT_EQ(s.canvas.at(x + 1, -22), before.at(x, 39)) << "column " << x;
  }
  for (int x = -21; x <= 61; ++x) ASSERT_EQ(s.canvas.at(x, 39), before.at(x, 16)) << "column " << x;
  // Column -22 never moves down.
  EXPECT_EQ(Differences(s.canvas, before, -22, -22, kCanvasMin, kCanvasMax), std::vector<std::string>{});

  Shifter up{before};
  ASSERT_TRUE(up.shift('U'));
  for (int x = -22; x <= 60; ++x) {
    ASSERT_EQ(up.canvas.at(x, 61), before.at(x + 1, -22)) << "column " << x;
    ASSERT_EQ(up.canvas.at(x, 0), before.at(x, 1)) << "column " << x;
  }
  // Column 61 never moves up.
  EXPECT_EQ(Differences(up.canvas, before, 61, 61, kCanvasMin, kCanvasMax), std::vector<std::string>{});
}

}  // namespace
}  // namespace tesserak::editor
