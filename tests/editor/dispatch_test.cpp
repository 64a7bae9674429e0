// Painting, colour selection and the toolbar commands, through scripted clicks.
#include "tests/editor/editor_fixture.h"

namespace tesserak::testing {
namespace {

using editor::kCanvasMax;
using editor::kCanvasMin;

// Every canvas cell, margin included, holds the colour.
bool CanvasAll(const editor::EditorState& s, int colour) {
  // Both loops include their upper bound and start below zero, so cells that are not on screen
  // count too. A stray paint on a grid edge line would be caught here although the picture looks
  // unchanged.
  for (int x = kCanvasMin; x <= kCanvasMax; ++x)
    for (int y = kCanvasMin; y <= kCanvasMax; ++y)
      if (s.canvas.at(x, y) != colour) return false;
  return true;
}

// Grid lines lie 5 pixels apart, with column 0 at x 180 and row 0 at y 130, so (203, 151) gives
// column 23 / 5 = 4 and row 21 / 5 = 4. The cell is checked in the canvas, in its grid square and
// in the preview, since a paint has to update all three.
TEST(Painting, ClickPaintsTheCellInGridAndPreview) {
  EditorRun run;
  run.script().wait(10).click(203, 151).stop();
  run.runUntilStop();
  EXPECT_EQ(run.state().canvas.at(4, 4), 0);
  EXPECT_TRUE(run.cellShows(4, 4, 0));
  EXPECT_EQ(run.pixel(423, 165), 0);
  EXPECT_FALSE(run.state().blank);
  EXPECT_EQ(run.pixel(200, 150), 8) << "grid line kept";
  EXPECT_TRUE(run.screenShowsCanvas());
}

// The button stays down from column 0 on, and each stop lasts 5 ms so that the editor sees the
// pointer there. Columns 0, 3, 6, 9 and 12 are painted; nothing is interpolated between them.
TEST(Painting, DragPaintsEveryPolledCellOnly) {
  EditorRun run;
  auto& s = run.script().wait(10).move(GridX(0), GridY(2)).press().wait(5);
  // Jumps of three cells: the cells in between are crossed between two polls.
  for (int c = 3; c <= 12; c += 3) s.move(GridX(c), GridY(2)).wait(5);
  s.release().wait(20).stop();
  run.runUntilStop();
  // Runs on to column 14 so that the two cells past the last stop are checked as well.
  for (int c = 0; c <= 14; ++c) {
    EXPECT_EQ(run.state().canvas.at(c, 2), c % 3 == 0 ? 0 : 7) << "column " << c;
  }
  EXPECT_TRUE(run.screenShowsCanvas());
}

// The press at (200, 150) paints cell (4, 4) and opens a window over x 200 to 205, one pixel more
// than the cell's pitch. At x 205 the pointer is already in column 5 but still inside the window.
// Moving down to y 170 leaves the window, and the cell there, (5, 8), is painted.
TEST(Painting, WindowOfSixPixelsDelaysTheNextCell) {
  EditorRun run;
  // The first pixel of the next cell to the right still counts as the window.
  run.script().wait(10).move(200, 150).press().wait(5).move(205, 150).wait(5).move(205, 170).wait(5).release().wait(
      20).stop();
  run.runUntilStop();
  EXPECT_EQ(run.state().canvas.at(4, 4), 0);
  EXPECT_EQ(run.state().canvas.at(5, 4), 7) << "pointer on its first pixel only: not painted";
  EXPECT_EQ(run.state().canvas.at(5, 8), 0);
}

// The closing lines of the grid are at x 380 and y 330, where the cell arithmetic gives 200 / 5 =
// 40, one past the last visible index 39. Such a click changes no visible cell, yet it still
// counts as painting and clears the blank flag.
TEST(Painting, GridEdgeLinesPaintMarginCells) {
  EditorRun run;
  run.script().wait(10).click(380, 200).click(200, 330).stop();
  run.runUntilStop();
  const auto& s = run.state();
  EXPECT_EQ(s.canvas.at(40, 14), 0) << "right edge line: margin column 40";
  EXPECT_EQ(s.canvas.at(4, 40), 0) << "bottom edge line: margin row 40";
  EXPECT_TRUE(run.screenShowsCanvas());
  EXPECT_FALSE(s.blank);
}

// Picking a front colour must leave the canvas alone, and so the blank flag stays set. Counting
// one sunken swatch shows that the swatch selected before was raised again.
TEST(Selection, FrontBoxPaletteClickChangesFrontColourOnly) {
  EditorRun run;
  run.script().wait(10).click(SwatchX(4), SwatchY(4)).stop();
  run.runUntilStop();
  EXPECT_EQ(run.state().frontColour, 4);
  EXPECT_EQ(run.state().selection, 4);
  EXPECT_TRUE(run.swatchSunken(4));
  EXPECT_EQ(run.sunkenSwatches(), 1);
  EXPECT_TRUE(CanvasAll(run.state(), 7));
  EXPECT_TRUE(run.state().blank);
}

// Recolouring goes by a cell's value and not by how it came to have it: (3, 3) was painted in 7 on
// purpose, but 7 is the back colour, so it turns to 1 with the background. Cell (5, 5) holds 2 and
// is kept.
TEST(Selection, BackBoxPaletteClickRecoloursBackgroundAndCellsOfItsColour) {
  EditorRun run;
  run.script()
      .wait(10)
      .click(SwatchX(7), SwatchY(7))  // paint in 7, the back colour
      .click(GridX(3), GridY(3))
      .click(SwatchX(2), SwatchY(2))
      .click(GridX(5), GridY(5))
      .click(kBack.x, kBack.y)
      .call([&] {
        EXPECT_TRUE(run.backBoxSunken());
        EXPECT_FALSE(run.frontBoxSunken());
        EXPECT_TRUE(run.swatchSunken(7));
        EXPECT_EQ(run.sunkenSwatches(), 1);
        EXPECT_EQ(run.state().canvas.at(5, 5), 2);
      })
      .click(SwatchX(1), SwatchY(1))
      .stop();
  run.runUntilStop();
  const auto& s = run.state();
  EXPECT_EQ(s.backColour, 1);
  EXPECT_EQ(s.frontColour, 2);
  EXPECT_EQ(s.canvas.at(3, 3), 1) << "painted in the old back colour: follows it";
  EXPECT_EQ(s.canvas.at(5, 5), 2);
  EXPECT_EQ(s.canvas.at(-22, 61), 1) << "margin included";
  EXPECT_EQ(s.canvas.at(61, -22), 1);
  EXPECT_TRUE(run.swatchSunken(1));
  EXPECT_EQ(run.sunkenSwatches(), 1);
  EXPECT_TRUE(run.screenShowsCanvas());
}

// Switching to the Back box selects the back colour, 7, and clears the blank flag though no cell
// has changed. Code that needs to know whether the canvas is really empty therefore cannot rely on
// the flag alone.
TEST(Selection, BackBoxOnBlankCanvasClearsBlankFlagOnly) {
  EditorRun run;
  run.script().wait(10).click(kBack.x, kBack.y).stop();
  run.runUntilStop();
  EXPECT_TRUE(CanvasAll(run.state(), 7));
  EXPECT_FALSE(run.state().blank);
  EXPECT_FALSE(run.state().frontActive);
  EXPECT_EQ(run.state().selection, 7);
}

TEST(Selection, ClickOnPressedBoxTogglesToo) {
  EditorRun run;
  run.script().wait(10).click(kFront.x, kFront.y).stop();  // the Front box, already pressed in
  run.runUntilStop();
  EXPECT_FALSE(run.state().frontActive);
  EXPECT_TRUE(run.backBoxSunken());
}

// With front and back both 7, switching boxes leaves the selected colour the same and the toggled
// flag set. The next pick then changes the back colour to 2 and clears the flag, but skips the
// recolouring seen in the test with differing colours.
TEST(Selection, EqualColoursKeepTheToggledFlag) {
  EditorRun run;
  run.script()
      .wait(10)
      .click(SwatchX(7), SwatchY(7))  // front colour 7 = back colour
      .click(kBack.x, kBack.y)        // Back box: nothing changes, toggled stays set
      .call([&] { EXPECT_TRUE(run.state().toggled); })
      .click(SwatchX(2), SwatchY(2))
      .stop();
  run.runUntilStop();
  const auto& s = run.state();
  EXPECT_EQ(s.backColour, 2);
  EXPECT_FALSE(s.toggled);
  EXPECT_TRUE(CanvasAll(s, 7)) << "the background cells stay 7";
}

// Both points fall in the gaps around the swatches, so the starting selection, colour 0, has to
// survive.
TEST(Selection, ReleaseBetweenSwatchesChangesNothing) {
  EditorRun run;
  run.script().wait(10).click(401, 312).click(402, 325).stop();
  run.runUntilStop();
  EXPECT_EQ(run.state().selection, 0);
  EXPECT_TRUE(run.swatchSunken(0));
  EXPECT_EQ(run.sunkenSwatches(), 1);
}

// NEW resets the colours to front 0 and back 7 but leaves the Back box pressed in, so the
// selection becomes 7 and not 0. The last click thus paints 7 on 7, which only the cleared blank
// flag can reveal.
TEST(Commands, NewWithBackBoxPressedIn) {
  EditorRun run;
  run.script()
      .wait(10)
      .click(SwatchX(4), SwatchY(4))
      .click(GridX(1), GridY(1))
      .click(kBack.x, kBack.y)
      .click(SwatchX(3), SwatchY(3))
      .click(40, 40)  // NEW, with its press animation
      .wait(400)
      .click(GridX(8), GridY(8))
      .stop();
  run.runUntilStop();
  const auto& s = run.state();
  EXPECT_EQ(s.frontColour, 0);
  EXPECT_EQ(s.backColour, 7);
  EXPECT_EQ(s.selection, 7);
  EXPECT_TRUE(run.swatchSunken(7));
  EXPECT_EQ(run.sunkenSwatches(), 1);
  EXPECT_TRUE(CanvasAll(s, 7)) << "cleared; the left button paints in 7";
  EXPECT_FALSE(s.blank) << "painting in 7 clears the blank flag";
  EXPECT_TRUE(run.screenShowsCanvas());
}

// A command needs its release on the button as well as its press. The cell painted first serves as
// the witness: had NEW run, (2, 2) would be back to 7.
TEST(Commands, PressOnNewReleasedOverTheGridOnlyPaints) {
  EditorRun run;
  run.script()
      .wait(10)
      .click(GridX(2), GridY(2))
      .move(40, 40)
      .press()
      .wait(5)
      .move(GridX(6), GridY(6))
      .wait(5)
      .release()
      .wait(20)
      .stop();
  run.runUntilStop();
  EXPECT_EQ(run.state().canvas.at(2, 2), 0) << "no NEW";
  EXPECT_EQ(run.state().canvas.at(6, 6), 0);
}

// The button is held for 10 ms only, so the frame seen 100 ms later comes from the animation and
// not from the press. After 300 ms more it must be gone, which brackets its length.
TEST(Commands, NewFeedbackFramesTheButtonForAThirdOfASecond) {
  EditorRun run;
  platform::Nanos framedAt = 0;
  run.script().wait(10).click(40, 40, 10, 0).wait(100).call([&] {
    EXPECT_EQ(run.pixel(20, 40), 14) << "NEW framed in yellow";
    framedAt = run.host.platform().now();
  });
  run.script().wait(300).call([&] { EXPECT_EQ(run.pixel(20, 40), 7); }).stop();
  run.runUntilStop();
  EXPECT_GT(framedAt, 0);
}

// The canvas is blank, so the editor ends without asking and the script needs no answer and no
// stop step.
TEST(Commands, QuitAndCloseBoxEndTheEditor) {
  for (auto [x, y] : {std::pair{260, 40}, {628, 8}}) {
    EditorRun run;
    run.script().wait(10).click(x, y);
    EXPECT_EQ(run.run(), 0) << x << "," << y;
    EXPECT_FALSE(run.host.script().isOpen()) << "graphics closed";
  }
}

// The key makes the main loop go on instead of leaving, so the editor still runs 500 ms later and
// takes the key as its last one. It then needs the Esc to end.
TEST(Commands, WaitingKeyReplacesTheQuit) {
  EditorRun run;
  // The key arrives during QUIT's press animation, before the main loop looks.
  run.script().wait(10).click(260, 40, 50, 50).key('a').wait(500).call([&] {
    EXPECT_EQ(run.state().lastKey, 'a');
  });
  run.script().key(27);
  EXPECT_EQ(run.run(), 0);
}

TEST(MainLoop, TwoByteKeysAreConsumedInOnePass) {
  EditorRun run;
  // A key without a character whose scan code equals Esc's code must not quit.
  run.script()
      .wait(10)
      .extendedKey(27)
      .extendedKey(platform::key::kLeft)
      .wait(50)
      .call([&] {
        // An empty queue shows that the second byte was read along with the first. Left behind,
        // the 27 would be taken for Esc on the next pass.
        EXPECT_TRUE(run.host.platform().keys().empty());
        EXPECT_EQ(run.state().lastKey, 1);
      })
      .stop();
  run.runUntilStop();
}

TEST(MainLoop, EscOnBlankCanvasFadesAndEnds) {
  EditorRun run;
  int portWrites = 0, delays = 0, delayTotal = 0;
  run.host.platform().onPortOut = [&](std::uint16_t, std::uint8_t) { ++portWrites; };
  run.host.platform().onDelay = [&](std::uint16_t ms) {
    ++delays;
    delayTotal += ms;
  };
  run.script().wait(10).key(27);
  const platform::Nanos before = run.script().scriptCursor();
  EXPECT_EQ(run.run(), 0);
  // The fade has 32 steps over registers 0 to 64, and each register takes one index write and
  // three data writes: 32 * 65 * 4 = 8320.
  EXPECT_EQ(portWrites, 32 * 65 * 4);
  // Each step waits once per odd register, 1 to 63, which makes 32 waits a step and 1024 in all.
  // With a total of 1024 ms, they average 1 ms each.
  EXPECT_EQ(delays, 32 * 32);
  EXPECT_EQ(delayTotal, 1024);
  const auto& dac = run.host.platform().dac();
  for (int i = 0; i <= 64; ++i) EXPECT_EQ(dac.reg(i), platform::Rgb{}) << "register " << i;
  const platform::Nanos fade = run.host.platform().now() - before;
  EXPECT_GE(fade, 1024 * platform::kMillisecond);
  EXPECT_LT(fade, 1100 * platform::kMillisecond);
}

// The order of the port writes matters here, not just their number: the data port takes red, green
// and blue for the index written before them. The level starts at 31 and falls to 0 over the 32
// steps.
TEST(MainLoop, FadeWritesEveryRegisterFromGreyToBlack) {
  EditorRun run;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
  run.host.platform().onPortOut = [&](std::uint16_t port, std::uint8_t v) { writes.emplace_back(port, v); };
  std::vector<int> delayedAfterIndex;
  run.host.platform().onDelay = [&](std::uint16_t) {
    // The index written last before this delay.
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
      if (it->first == platform::kDacWriteIndexPort) {
        delayedAfterIndex.push_back(it->second);
        break;
      }
    }
  };
  run.script().wait(10).key(27);
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(writes.size(), 32u * 65 * 4);
  EXPECT_EQ(writes[0], std::make_pair(platform::kDacWriteIndexPort, std::uint8_t{0}));
  EXPECT_EQ(writes[1], std::make_pair(platform::kDacDataPort, std::uint8_t{31}));
  EXPECT_EQ(writes.back(), std::make_pair(platform::kDacDataPort, std::uint8_t{0}));
  // Four writes per register put the index write of register 64 at position 256, still within the
  // first step.
  EXPECT_EQ(writes[4 * 64], std::make_pair(platform::kDacWriteIndexPort, std::uint8_t{64}));
  for (int index : delayedAfterIndex) EXPECT_EQ(index % 2, 1);
}

}  // namespace
}  // namespace tesserak::testing
