// The adjustment panel's commands: the editor commands that run the canvas
// algorithms, and the panel's controls clicked in the running editor.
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
#include "tests/editor/canvas_samples.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/headless_fixture.h"

namespace tesserak::editor {
namespace {

// --- The editor commands

class TransformCommands : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the screen enters graphics after the editor
  // has been constructed and before a test calls a command.
  TransformCommands() { screen.enterGraphics(); }

  // A painted icon that counts as saved, so that a repaint shows.
  void PaintedIcon() {
    // The fixed seed gives the same cells on each run. 7 is listed twice among the five choices,
    // so about two fifths of the cells have the back colour and the rest stand out from it.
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

  // Must stay above editor, which is constructed with its platform: members are built in this
  // order and destroyed in reverse, so the screen outlives the editor.
  testing::HeadlessPlatform screen;
  Editor editor{screen.platform()};
};

TEST_F(TransformCommands, ShiftIconMovesTheIconAndKeepsTheOffsets) {
  PaintedIcon();
  // A second copy of the canvas with offsets of its own, moved step by step beside the editor and
  // compared at the end.
  Shifter expected{editor.state.canvas};
  // Two left and three right leave x at -2 + 3 = 1; one up and two down leave y at -1 + 2 = 1.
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
  // One icon width less one cell, the point at which a further step left is refused: the cells and
  // the offset stay as they are. The saved flag is still cleared, which is how the test sees the
  // repaint.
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
  // The last field says whether the command repaints on a blank canvas. Flip and rotate do not,
  // and they must leave both saved and blank set.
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
      // The odd cell at (20,20) casts its shadow two columns right and two rows down.
      EXPECT_EQ(editor.state.canvas.at(22, 22), 0);  // no guard of its own
    } else {
      EXPECT_TRUE(editor.state.canvas == before);
    }
    EXPECT_EQ(editor.state.shiftX, 0);
    // BlankIcon sets saved to true, so a false value here can come only from the command and
    // stands for its repaint.
    EXPECT_EQ(editor.state.saved, !c.repaints);
    if (!c.repaints) {
      EXPECT_TRUE(editor.state.blank);
    }
  }

  // Style 1 makes (0,0) light and (0,39) dark, and style 0 the reverse. The canvas is blanked
  // again for each style because FloatSink clears the blank flag.
  for (const int style : {1, 0}) {
    BlankIcon();
    editor.FloatSink(style);
    EXPECT_EQ(editor.state.canvas.at(0, 0), style == 1 ? 15 : 0);
    EXPECT_EQ(editor.state.canvas.at(0, 39), style == 1 ? 0 : 15);
    EXPECT_FALSE(editor.state.blank);
    EXPECT_FALSE(editor.state.saved);
  }
}

TEST_F(TransformCommands, EachCommandRunsItsAlgorithmWithTheBackColour) {
  struct Case {
    const char* name;
    void (*run)(Editor&);
    void (*expect)(Canvas&, int back);
  };
  // Each entry pairs an editor command with the canvas function it should amount to. Shadow,
  // decrease and invert are given the back colour; the edge, flip and rotate functions do without
  // it.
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
    // If the function changed nothing on this canvas, a command that did nothing would pass too,
    // so such a sample ends the test.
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
  const char* name;
  Box box;
};
// The boxes come from the editor's own layout constants, so the clicks follow a control that is
// moved there.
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
  struct Cell {
    int colour, x, y;
  };
  // Later tests count on these cells. (0,0) in colour 4 is followed through shifts, flips and
  // turns, (12,30) in 14 through shadow and colour steps, and (39,0) in 0 through the inversion. A
  // change here means changing the cells they check.
  for (const Cell c : {Cell{4, 0, 0}, Cell{4, 5, 3}, Cell{4, 6, 3}, Cell{14, 12, 30}, Cell{14, 39, 20}, Cell{1, 20, 39},
                       Cell{0, 39, 0}, Cell{0, 30, 10}})
    run.script().click(SwatchX(c.colour), SwatchY(c.colour)).click(GridX(c.x), GridY(c.y));
  // The lambda runs when the script reaches it, after the clicks queued above, not while PaintIcon
  // is being called.
  run.script().call([&run] {
    ASSERT_FALSE(run.state().blank);
    ASSERT_EQ(run.state().canvas.at(12, 30), 14);
  });
}

using Expectation = std::function<void(Canvas&, const EditorState&)>;

// Clicks the control and checks, once its command has run, that the canvas
// changed as `expect` does to a copy and that grid and preview show it.
void ClickControl(EditorRun& run, Control control, Expectation expect) {
  // The steps run long after this function has returned, so the canvas they share lives on the
  // heap and the lambdas hold it by value. A captured reference to a local would dangle.
  auto expected = std::make_shared<Canvas>();
  run.script()
      .call([&run, expected, expect] {
        *expected = run.state().canvas;
        // Worked out just before the click, from the state at that moment, so that it includes
        // what earlier clicks in the same script did.
        expect(*expected, run.state());
        EXPECT_FALSE(*expected == run.state().canvas) << "the command would change nothing here";
      })
      .click(control.box.centre().x, control.box.centre().y)
      .wait(kCommandMs)
      .call([&run, expected, control] {
        SCOPED_TRACE(control.name);
        EXPECT_FALSE(run.messageShowing());
        // The state and the picture are checked separately: a command could change the canvas and
        // fail to redraw it.
        EXPECT_TRUE(run.state().canvas == *expected);
        EXPECT_TRUE(run.screenShowsCanvas());
        EXPECT_FALSE(run.state().blank);
        EXPECT_FALSE(run.state().saved);
      });
}

// On a blank canvas: clicks the control, checks that the message shows and
// nothing else changes, then closes the message with a key.
void ClickRefusedControl(EditorRun& run, Control control) {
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
        // Four points near the corners of the message, x 234 and 386 by y 184 and 206, must all
        // have the panel's colour 5.
        for (const auto& [x, y] : {std::pair{234, 184}, {386, 184}, {234, 206}, {386, 206}})
          EXPECT_EQ(run.pixel(x, y), 5) << "message panel at " << x << "," << y;
        // Some pixels in colour 11 are enough to show that text was drawn; the wording is not
        // checked.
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
        // Once the message is closed, the grid and preview it may have covered must be back.
        EXPECT_TRUE(run.screenShowsCanvas());
      });
}

// Esc, and No should the save question come up; the editor then ends.
void Leave(EditorRun& run) {
  run.script().key(27).wait(100).key('N');
  // The script queued so far is played here, so this has to be the last call of a test: steps
  // added later would not run.
  EXPECT_EQ(run.run(), 0);
  // Without this check, an editor that ended early would skip the remaining expectations and the
  // test would still pass.
  EXPECT_TRUE(run.script().scriptDone()) << "the editor ended before the script did";
}

// Works on copies of the offsets, so the editor's own stay untouched and it has to update them
// itself. A refused shift fails the test, since the scripts shift only where there is room.
void Shifted(Canvas& canvas, const EditorState& state, char direction) {
  std::int16_t x = state.shiftX, y = state.shiftY;
  ASSERT_TRUE(editor::ShiftCells(canvas, direction, x, y));
}

TEST(AdjustmentControls, ArrowsShiftTheIcon) {
  EditorRun run;
  run.script().wait(10);
  // A refusal leaves the canvas blank, so the arrows can be tried one after the other before
  // anything is painted.
  for (const Control c : {kUp, kLeft, kRight, kDown}) ClickRefusedControl(run, c);
  PaintIcon(run);
  // Follows the cell painted at (0,0): right to (1,0), down to (1,1), then left and up back to
  // (0,0), with both offsets returning to 0.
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
  // Float is accepted on the blank canvas, where the other groups of controls show the message. It
  // leaves (39,0) light and (0,39) dark.
  ClickControl(run, kFloat, [](Canvas& c, const EditorState&) { editor::DrawButtonEdge(c, 1); });
  run.script().call([&run] {
    EXPECT_TRUE(run.cellShows(39, 0, 15));
    EXPECT_TRUE(run.cellShows(0, 39, 0));
  });
  PaintIcon(run);
  // Sink draws over the painted cells on the edge: (0,0) goes from 4 to 0, and the opposite corner
  // becomes 15.
  ClickControl(run, kSink, [](Canvas& c, const EditorState&) { editor::DrawButtonEdge(c, 0); });
  run.script().call([&run] {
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
  // The cell painted at (12,30) casts its shadow one right and one down, to (13,31).
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(13, 31, 0)); });
  // Runs on the canvas that already has the first shadow, so the expected copy includes both.
  ClickControl(run, kShadow2, [](Canvas& c, const EditorState& s) { editor::CastShadow(c, 2, s.backColour); });
  Leave(run);
}

TEST(AdjustmentControls, ColourValueButtonsStepTheColours) {
  EditorRun run;
  run.script().wait(10);
  for (const Control c : {kIncrease, kDecrease}) ClickRefusedControl(run, c);
  PaintIcon(run);
  ClickControl(run, kIncrease, [](Canvas& c, const EditorState& s) { editor::StepColours(c, '+', s.backColour); });
  // Colour 14 steps up to 15, and Decrease below brings it back to 14.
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
    // Colour 4 becomes 12 and 0 becomes 15. This is not 15 minus the colour, which would turn 4
    // into 11.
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
  // 'V' swaps top and bottom, so (0,0) goes to (0,39); 'H' then swaps left and right and takes it
  // on to (39,39).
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
  // A turn to the right takes the top left corner to the top right.
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(39, 0, 4)); });
  // The first turn to the left only undoes the one above and brings the cell back to (0,0). The
  // second takes it to (0,39), which shows the direction.
  ClickControl(run, kCounterClock, [](Canvas& c, const EditorState&) { editor::RotateCells(c, 'L'); });
  ClickControl(run, kCounterClock, [](Canvas& c, const EditorState&) { editor::RotateCells(c, 'L'); });
  run.script().call([&run] { EXPECT_TRUE(run.cellShows(0, 39, 4)); });
  Leave(run);
}

}  // namespace
}  // namespace tesserak::testing
