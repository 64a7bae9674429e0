// The mouse command dispatch: painting while the button is held, then the
// command of the element under the release position.
#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/regions.h"
#include "toolkit/primitives.h"

namespace tesserak::editor {

using namespace toolkit;
using namespace layout;

namespace {

// The flag is left for the selection update that HandleMouseClick runs at the end of the same
// click.
void ToggleBoxes(Editor& e) {
  e.ToggleFrontBack();
  e.state.toggled = true;
}

// A row of eight swatches, from the colour `first` on.
constexpr Box SwatchRow(int first) { return Span(Swatch(first), Swatch(first + 7)); }

// One entry per clickable element, searched by Dispatch from the top, so the first band holding
// the release point wins. band is what reacts to the click, while pressed is the box Animate
// redraws; the two differ where an element reacts on less than, or beside, what it shows. Guarded
// entries are refused while the icon is blank; Float and Sink are not guarded, so their actions
// run even then.
const Region kRegions[] = {
    {.element = "close box", .band = kCloseBox, .feedback = Feedback::kCloseBox, .pressed = kCloseBox,
     .action = [](Editor& e, Click&) {
       // The same key code, Escape, that QUIT leaves in lastKey.
       e.state.lastKey = 27;
       e.platform().delay(600 / kSpeedDivisor);
     }},
    {.element = "NEW", .band = kNewFrame.inset(1), .feedback = Feedback::kFrame, .pressed = kNewFrame,
     .action = [](Editor& e, Click&) { e.NewIcon(); }},
    {.element = "OPEN", .band = kOpenFrame.inset(1), .feedback = Feedback::kFrame, .pressed = kOpenFrame,
     .action = [](Editor& e, Click& c) { c.loaded = e.OpenIcon(); }},
    {.element = "SAVE", .band = kSaveFrame.inset(1), .feedback = Feedback::kFrame, .pressed = kSaveFrame,
     .action = [](Editor& e, Click& c) { e.SaveOrSaveAs(c.x); }},
    {.element = "SAVE AS", .band = kSaveAsFrame.inset(1), .feedback = Feedback::kFrame, .pressed = kSaveAsFrame,
     .action = [](Editor& e, Click& c) { e.SaveOrSaveAs(c.x); }},
    // Up to the frame's right edge line.
    {.element = "QUIT", .band = {kQuitFrame.x + 1, kQuitFrame.y + 1, kQuitFrame.w - 1, kQuitFrame.h - 2},
     .feedback = Feedback::kFrame, .pressed = kQuitFrame, .action = [](Editor& e, Click&) { e.state.lastKey = 27; }},
    // Clear draws its own press animation.
    {.element = "Clear", .band = kClearButton, .action = [](Editor& e, Click& c) { c.loaded = e.ClearButton(); }},
    {.element = "Front box", .band = kFrontBox, .action = [](Editor& e, Click&) { ToggleBoxes(e); }},
    {.element = "Back box", .band = kBackBox, .action = [](Editor& e, Click&) { ToggleBoxes(e); }},
    {.element = "swatches 0-7", .band = SwatchRow(0), .action = [](Editor& e, Click& c) { e.PickSwatch(c.x, 0); }},
    {.element = "swatches 8-15", .band = SwatchRow(8), .action = [](Editor& e, Click& c) { e.PickSwatch(c.x, 8); }},
    {.element = "up arrow", .band = kUpArrow, .feedback = Feedback::kBevel, .pressed = kUpArrow, .guarded = true,
     .action = [](Editor& e, Click&) { e.ShiftIcon('U'); }},
    // One pixel left of the arrow's box.
    {.element = "left arrow", .band = kLeftArrow.moved(-1, 0), .feedback = Feedback::kBevel, .pressed = kLeftArrow,
     .guarded = true, .action = [](Editor& e, Click&) { e.ShiftIcon('L'); }},
    {.element = "right arrow", .band = kRightArrow, .feedback = Feedback::kBevel, .pressed = kRightArrow,
     .guarded = true, .action = [](Editor& e, Click&) { e.ShiftIcon('R'); }},
    {.element = "Float", .band = kFloatButton, .feedback = Feedback::kBevel, .pressed = kFloatButton,
     .action = [](Editor& e, Click&) { e.FloatSink(1); }},
    {.element = "1 pixel", .band = kShadow1Button, .feedback = Feedback::kBevel, .pressed = kShadow1Button,
     .guarded = true, .action = [](Editor& e, Click&) { e.ShadowEffect(1); }},
    {.element = "Increase", .band = kIncreaseButton, .feedback = Feedback::kBevel, .pressed = kIncreaseButton,
     .guarded = true, .action = [](Editor& e, Click&) { e.ChangeColourValue('+'); }},
    // Ends two pixels above the box's lower edge.
    {.element = "Invert Color", .band = {kInvertButton.x, kInvertButton.y, kInvertButton.w, kInvertButton.h - 2},
     .feedback = Feedback::kBevel, .pressed = kInvertButton, .guarded = true,
     .action = [](Editor& e, Click&) { e.InvertColours(); }},
    {.element = "down arrow", .band = kDownArrow, .feedback = Feedback::kBevel, .pressed = kDownArrow,
     .guarded = true, .action = [](Editor& e, Click&) { e.ShiftIcon('D'); }},
    {.element = "Sink", .band = kSinkButton, .feedback = Feedback::kBevel, .pressed = kSinkButton,
     .action = [](Editor& e, Click&) { e.FloatSink(0); }},
    {.element = "2 pixel", .band = kShadow2Button, .feedback = Feedback::kBevel, .pressed = kShadow2Button,
     .guarded = true, .action = [](Editor& e, Click&) { e.ShadowEffect(2); }},
    {.element = "Decrease", .band = kDecreaseButton, .feedback = Feedback::kBevel, .pressed = kDecreaseButton,
     .guarded = true, .action = [](Editor& e, Click&) { e.ChangeColourValue('-'); }},
    {.element = "Vertical", .band = kVerticalDot, .feedback = Feedback::kDot, .pressed = kVerticalDot,
     .guarded = true, .action = [](Editor& e, Click&) { e.FlipIcon('V'); }},
    {.element = "Clock Wise", .band = kClockWiseDot, .feedback = Feedback::kDot, .pressed = kClockWiseDot,
     .guarded = true, .action = [](Editor& e, Click&) { e.RotateIcon('R'); }},
    {.element = "Quick Basic", .band = kQuickBasicDot, .feedback = Feedback::kDot, .pressed = kQuickBasicDot,
     .guarded = true, .action = [](Editor& e, Click&) { e.AskSourceFileName("QB"); }},
    {.element = "Turbo Pascal", .band = kTurboPascalDot, .feedback = Feedback::kDot, .pressed = kTurboPascalDot,
     .guarded = true, .action = [](Editor& e, Click&) { e.AskSourceFileName("TP7"); }},
    {.element = "Horizon", .band = kHorizonDot, .feedback = Feedback::kDot, .pressed = kHorizonDot,
     .guarded = true, .action = [](Editor& e, Click&) { e.FlipIcon('H'); }},
    {.element = "Counter Clock", .band = kCounterClockDot, .feedback = Feedback::kDot, .pressed = kCounterClockDot,
     .guarded = true, .action = [](Editor& e, Click&) { e.RotateIcon('L'); }},
    {.element = "Turbo C", .band = kTurboCDot, .feedback = Feedback::kDot, .pressed = kTurboCDot, .guarded = true,
     .action = [](Editor& e, Click&) { e.AskSourceFileName("TC3"); }},
};

// Plays the press animation to its end before returning, so the command starts only afterwards.
// The delays use integer division: with a divisor of 3, 1000 becomes 333 and 500 becomes 166.
void Animate(platform::Platform& p, Feedback feedback, const Box& b) {
  switch (feedback) {
    case Feedback::kNone: break;
    // Stays pressed in, with no delay here; the close box's own action does the waiting.
    case Feedback::kCloseBox: Bevel(p, b, 0); break;
    case Feedback::kFrame:
      FrameRect(p, b, 14, 1);
      p.delay(1000 / kSpeedDivisor);
      FrameRect(p, b, 7, 1);
      break;
    case Feedback::kBevel:
      Bevel(p, b, 0);
      p.delay(500 / kSpeedDivisor);
      Bevel(p, b, 1);
      break;
    case Feedback::kDot:
      RadioDot(p, b, 0);
      p.delay(500 / kSpeedDivisor);
      RadioDot(p, b, 1);
      break;
  }
}

}  // namespace

// The span refers to the table itself, which lasts as long as the program, so callers may keep it.
std::span<const Region> Regions() { return kRegions; }

// Handles one click from press to release. Cells are painted while the button is down, then the
// command under the last position read is run through Dispatch, and UpdateSelection settles the
// palette last. The active box's colour is taken first because painting aside, a command may
// change it, and UpdateSelection needs the one from before the click.
void Editor::HandleMouseClick() {
  int oldColour = state.frontActive ? state.frontColour : state.backColour;

  // Painting loop: the window is the 6 x 6 pixels from the last painted cell's corner.
  bool haveWindow = false;
  int windowLeft = 0, windowTop = 0;
  int x = 0, y = 0;
  // The body runs at least once, so a button released before the first reading still yields a
  // position for painting and for Dispatch. Any button state other than 1 ends the loop.
  do {
    state.mouse.request = 3;
    MouseCall(p_, state.mouse);
    x = state.mouse.x;
    y = state.mouse.y;
    const bool inWindow = haveWindow && windowLeft <= x && x <= windowLeft + kCellSide && windowTop <= y &&
                          y <= windowTop + kCellSide;
    // Readings inside the window are skipped, so holding the mouse still does not paint the same
    // cell over and over.
    if (!inWindow && kGrid.contains(x, y)) {
      PaintCell(GridColumnAt(x), GridRowAt(y));
      // Integer division rounds down to the cell's corner: with a side of 6, x 100 gives 16 * 6 =
      // 96.
      windowLeft = (x / kCellSide) * kCellSide;
      windowTop = (y / kCellSide) * kCellSide;
      haveWindow = true;
    }
  } while (state.mouse.buttons == 1);

  // The release paints again, but not on the grid's right edge line.
  if (kGrid.contains(x, y) && x < kGrid.right()) PaintCell(GridColumnAt(x), GridRowAt(y));

  // The pointer stays hidden while the command and the selection update draw, and comes back only
  // after both.
  HideMouse(p_);
  // A load while the Back box is pressed in has already applied its back
  // colour; a changed selection still uses up the toggled flag.
  if (Dispatch(x, y) == LoadResult::kIconAndSelection) {
    // For example, with an old back colour of 7 and a loaded one of 3, the flag is cleared and
    // oldColour becomes 3, so UpdateSelection is given the colour already in force.
    if (oldColour != state.selection) state.toggled = false;
    oldColour = state.selection;
  }
  // Runs after every click, even one that hit no region, since a command such as PickSwatch only
  // sets the selection and leaves applying it to this call.
  UpdateSelection(oldColour);
  ShowMouse(p_);
}

// Runs at most one command: the first region that contains the point ends the search. A point
// outside all bands, such as one on the grid, does nothing here and reports no load.
LoadResult Editor::Dispatch(int x, int y) {
  for (const Region& r : Regions()) {
    if (!r.band.contains(x, y)) continue;
    Animate(p_, r.feedback, r.pressed);
    Click click{x, y};
    // Checked after the animation, so a refused button still moves before ReportNoIcon answers.
    if (r.guarded && state.blank) {
      ReportNoIcon();
    } else {
      r.action(*this, click);
    }
    // Actions that load an icon, OPEN and Clear, put their outcome in click; HandleMouseClick
    // needs it to treat the back colour properly.
    return click.loaded;
  }
  return LoadResult::kNothing;
}

// Only x is compared, as the region's band has already settled the row: first is 0 for one row and
// 8 for the other, which tries swatches 8 to 15. An x within none of the eight leaves the
// selection as it was.
void Editor::PickSwatch(int x, int first) {
  for (int k = first; k < first + 8; ++k) {
    if (Swatch(k).x <= x && x <= Swatch(k).right()) {
      state.selection = static_cast<std::int16_t>(k);
      return;
    }
  }
}

void Editor::NewIcon() {
  // Must come before the colours are reset, because the slot to raise is found from the old active
  // colour.
  MarkPaletteSlot(state.frontActive ? state.frontColour : state.backColour, true);
  state.frontColour = 0;
  state.backColour = 7;
  // Keeps the selection equal to the active box's colour, as it has to be between clicks: 0 with
  // the Front box active, otherwise 7.
  state.selection = state.frontActive ? 0 : 7;
  MarkPaletteSlot(state.selection, false);
  ClearCanvas();
  ForgetFileName();
}

// An empty answer reads nothing and reports no load, so the canvas is not touched by ReadIcon.
LoadResult Editor::OpenIcon() { return AskFileName() ? ReadIcon(state.fileName) : LoadResult::kNothing; }

// Serves both buttons and tells them apart by x alone. With a current name, a release at x 185
// saves under it without asking, while one at 186 asks for a name first. SAVE without a current
// name asks too, and an empty answer saves nothing.
void Editor::SaveOrSaveAs(int releaseX) {
  const bool saveAs = releaseX >= kSaveAsFrame.inset(1).x;  // where SAVE AS's click band begins, x 186
  if (!state.fileName.empty() && !saveAs) {
    SaveIcon(state.fileName);
  } else if (AskFileName()) {
    SaveIcon(state.fileName);
  }
}

// Empties the canvas, then, if a file name is current, reads that file again, so for a named icon
// this goes back to what is on disk. The result of that read is passed on, since it may have
// changed the selection.
LoadResult Editor::ClearButton() {
  ClearCanvas();
  p_.setColour(0);
  // Drawn twice around the delay, with the last argument 0 and then 1, to show the press; the
  // table entry names no feedback for Animate.
  DrawButton(p_, "Clear", kClearButton.x, kClearButton.y, 0, 0);
  p_.delay(500 / kSpeedDivisor);
  DrawButton(p_, "Clear", kClearButton.x, kClearButton.y, 0, 1);
  return state.fileName.empty() ? LoadResult::kNothing : ReadIcon(state.fileName);
}

}  // namespace tesserak::editor
