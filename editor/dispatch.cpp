// The mouse command dispatch: painting while the button is held, then the
// command of the element under the release position.
#include <span>

#include "editor/editor.h"
#include "toolkit/input_line.h"
#include "toolkit/primitives.h"

namespace tesserak::editor {

using namespace toolkit;

namespace {

// How Dispatch shows the press before it runs the region's action.
enum class Feedback { kNone, kFrame, kBevel, kDot, kCloseBox };

// A click region: its inclusive bounds, the press animation and the command.
struct Region {
  int y1, y2, x1, x2;
  Feedback feedback;
  int fx, fy, fw, fh;  // frame: left; bevel: rectangle; dot: position
  bool guarded;        // refused with "No Icon Found !" on a blank canvas
  // The release x lets one function serve several elements: SaveOrSaveAs tells its two buttons
  // apart by it, PickSwatch finds the swatch.
  void (*action)(Editor&, int releaseX);
};

void Shift(Editor& e, char d) { e.ShiftIcon(d); }

// In the order the release position is tested; the y bands do not overlap and
// within a band the x ranges do not, so the first match is the element.
std::span<const Region> Regions() {
  // Built on the first call and shared after that. The lambdas capture nothing, which is what lets
  // them convert to plain function pointers.
  static const Region kRegions[] = {
      {4, 13, 624, 633, Feedback::kCloseBox, 624, 4, 9, 9, false,
       [](Editor& e, int) {
         e.state.lastKey = 27;
         // Dispatch draws the close box once and does not wait, so the pause for it is here.
         e.platform().delay(600 / kSpeedDivisor);
       }},
      {26, 54, 21, 59, Feedback::kFrame, 20, 0, 0, 0, false, [](Editor& e, int) { e.NewIcon(); }},
      {26, 54, 76, 114, Feedback::kFrame, 75, 0, 0, 0, false, [](Editor& e, int) { e.OpenIcon(); }},
      {26, 54, 131, 169, Feedback::kFrame, 130, 0, 0, 0, false, [](Editor& e, int x) { e.SaveOrSaveAs(x); }},
      {26, 54, 186, 224, Feedback::kFrame, 185, 0, 0, 0, false, [](Editor& e, int x) { e.SaveOrSaveAs(x); }},
      {26, 54, 241, 280, Feedback::kFrame, 240, 0, 0, 0, false, [](Editor& e, int) { e.state.lastKey = 27; }},
      {220, 238, 410, 470, Feedback::kNone, 0, 0, 0, 0, false, [](Editor& e, int) { e.ClearButton(); }},
      {272, 280, 395, 403, Feedback::kNone, 0, 0, 0, 0, false,
       [](Editor& e, int) {
         e.ToggleFrontBack();
         e.state.toggled = true;
       }},
      {272, 280, 450, 458, Feedback::kNone, 0, 0, 0, 0, false,
       [](Editor& e, int) {
         e.ToggleFrontBack();
         e.state.toggled = true;
       }},
      {307, 317, 390, 504, Feedback::kNone, 0, 0, 0, 0, false, [](Editor& e, int x) { e.PickSwatch(x, 0); }},
      {320, 330, 390, 504, Feedback::kNone, 0, 0, 0, 0, false, [](Editor& e, int x) { e.PickSwatch(x, 8); }},
      {369, 381, 96, 108, Feedback::kBevel, 96, 369, 12, 12, true, [](Editor& e, int) { Shift(e, 'U'); }},
      {382, 394, 80, 92, Feedback::kBevel, 81, 382, 12, 12, true, [](Editor& e, int) { Shift(e, 'L'); }},
      {382, 394, 111, 123, Feedback::kBevel, 111, 382, 12, 12, true, [](Editor& e, int) { Shift(e, 'R'); }},
      {386, 392, 191, 197, Feedback::kBevel, 191, 386, 6, 6, false, [](Editor& e, int) { e.FloatSink(1); }},
      {386, 392, 309, 315, Feedback::kBevel, 309, 386, 6, 6, true, [](Editor& e, int) { e.ShadowEffect(1); }},
      {386, 392, 439, 445, Feedback::kBevel, 439, 386, 6, 6, true,
       [](Editor& e, int) { e.ChangeColourValue('+'); }},
      {388, 392, 559, 565, Feedback::kBevel, 559, 388, 6, 6, true, [](Editor& e, int) { e.InvertColours(); }},
      {395, 407, 96, 108, Feedback::kBevel, 96, 395, 12, 12, true, [](Editor& e, int) { Shift(e, 'D'); }},
      {399, 405, 191, 197, Feedback::kBevel, 191, 399, 6, 6, false, [](Editor& e, int) { e.FloatSink(0); }},
      {399, 405, 309, 315, Feedback::kBevel, 309, 399, 6, 6, true, [](Editor& e, int) { e.ShadowEffect(2); }},
      {399, 405, 439, 445, Feedback::kBevel, 439, 399, 6, 6, true,
       [](Editor& e, int) { e.ChangeColourValue('-'); }},
      {437, 444, 32, 39, Feedback::kDot, 32, 437, 0, 0, true, [](Editor& e, int) { e.FlipIcon('V'); }},
      {437, 444, 127, 134, Feedback::kDot, 127, 437, 0, 0, true, [](Editor& e, int) { e.RotateIcon('R'); }},
      {437, 444, 407, 414, Feedback::kDot, 407, 437, 0, 0, true, [](Editor& e, int) { e.AskSourceFileName("QB"); }},
      {437, 444, 507, 514, Feedback::kDot, 507, 437, 0, 0, true,
       [](Editor& e, int) { e.AskSourceFileName("TP7"); }},
      {449, 456, 32, 39, Feedback::kDot, 32, 449, 0, 0, true, [](Editor& e, int) { e.FlipIcon('H'); }},
      {449, 456, 127, 134, Feedback::kDot, 127, 449, 0, 0, true, [](Editor& e, int) { e.RotateIcon('L'); }},
      {449, 456, 507, 514, Feedback::kDot, 507, 449, 0, 0, true, [](Editor& e, int) { e.AskSourceFileName("TC3"); }},
  };
  return kRegions;
}

}  // namespace

// Handles one click up to the release of the button, polling the mouse itself meanwhile. The old
// colour is read first because the command may change the selection or the active colour, and
// UpdateSelection needs the one from before.
void Editor::HandleMouseClick() {
  int oldColour = state.frontActive ? state.frontColour : state.backColour;
  // Cleared for each click, so that it tells only of a load made by this click's command;
  // LoadIconFrom sets it.
  loadSetBackColour_ = false;

  // Painting loop: the window is the 6 x 6 pixels from the last painted cell's corner.
  bool haveWindow = false;
  int windowLeft = 0, windowTop = 0;
  int x = 0, y = 0;
  // The body runs at least once, so x and y hold a real position even if the button is already up.
  do {
    state.mouse.request = 3;
    MouseCall(p_, state.mouse);
    x = state.mouse.x;
    y = state.mouse.y;
    // Keeps a resting mouse from painting its cell again at each poll. The window is one pixel
    // wider than a 5 pixel cell: after painting at x 200 it spans 200 to 205, so moving right
    // paints the next cell from 206 on.
    const bool inWindow =
        haveWindow && windowLeft <= x && x <= windowLeft + 5 && windowTop <= y && y <= windowTop + 5;
    if (!inWindow && x >= 180 && x <= 380 && y >= 130 && y <= 330) {
      // Cells are 5 pixels wide and start at 180, 130. For x 203 the column is 203 / 5 - 36 = 4;
      // for y 141 the row is 141 / 5 - 26 = 2.
      SetCell(x / 5 - 36, y / 5 - 26, state.selection);
      windowLeft = (x / 5) * 5;
      windowTop = (y / 5) * 5;
      haveWindow = true;
    }
  } while (state.mouse.buttons == 1);

  // The release point is painted without the window test. A release at x 205, which the loop skips
  // after painting column 4, so still paints column 5.
  if (x >= 180 && x <= 379 && y >= 130 && y <= 330) SetCell(x / 5 - 36, y / 5 - 26, state.selection);

  // The pointer stays hidden until the command and UpdateSelection are through, so they draw
  // without it on the screen.
  HideMouse(p_);
  Dispatch(x, y);
  // A load while the Back box is pressed in has already applied its back
  // colour; a changed selection still uses up the toggled flag.
  if (loadSetBackColour_) {
    if (oldColour != state.selection) state.toggled = false;
    // Makes the old colour equal to the current one, so UpdateSelection is told of no change.
    oldColour = state.selection;
  }
  UpdateSelection(oldColour);
  ShowMouse(p_);
}

// Only the release position counts: a press begun elsewhere and released over an element runs its
// command, and a release outside the regions does nothing.
void Editor::Dispatch(int x, int y) {
  const Region* hit = nullptr;
  for (const Region& r : Regions()) {
    if (y >= r.y1 && y <= r.y2 && x >= r.x1 && x <= r.x2) {
      hit = &r;
      break;
    }
  }
  if (!hit) return;

  switch (hit->feedback) {
    case Feedback::kNone: break;
    case Feedback::kCloseBox: Bevel(p_, hit->fx, hit->fy, hit->fw, hit->fh, 0); break;
    case Feedback::kFrame:
      // Frames share their top and size, so only fx is taken from the region. The second drawing
      // covers the first at the same place.
      FrameRect(p_, hit->fx, 25, 40, 30, 14, 1);
      p_.delay(1000 / kSpeedDivisor);
      FrameRect(p_, hit->fx, 25, 40, 30, 7, 1);
      break;
    case Feedback::kBevel:
      Bevel(p_, hit->fx, hit->fy, hit->fw, hit->fh, 0);
      p_.delay(500 / kSpeedDivisor);
      Bevel(p_, hit->fx, hit->fy, hit->fw, hit->fh, 1);
      break;
    case Feedback::kDot:
      RadioDot(p_, hit->fx, hit->fy, 0);
      p_.delay(500 / kSpeedDivisor);
      RadioDot(p_, hit->fx, hit->fy, 1);
      break;
  }
  // Tested after the animation, so a refused button still shows its press before ReportNoIcon.
  if (hit->guarded && state.blank) {
    ReportNoIcon();
  } else {
    hit->action(*this, x);
  }
}

// Sets the selection from a row of eight swatches, first being the colour of the leftmost. Each is
// 11 pixels wide and they start 13 apart: with first 8, x 420 lies in 416 to 426, so k is 2 and
// the selection 10. In the gaps, such as x 414, the selection stays as it was.
void Editor::PickSwatch(int x, int first) {
  for (int k = 0; k < 8; ++k) {
    if (x >= 390 + 13 * k && x <= 400 + 13 * k) {
      state.selection = static_cast<std::int16_t>(first + k);
      return;
    }
  }
}

void Editor::NewIcon() {
  // Has to come before the colours are reset, while the old slot can still be told from them.
  MarkPaletteSlot(state.frontActive ? state.frontColour : state.backColour, true);
  state.frontColour = 0;
  state.backColour = 7;
  state.selection = state.frontActive ? 0 : 7;
  MarkPaletteSlot(state.selection, false);
  ClearCanvas();
  TextField(p_, 160, 71, 400, 16, "");
  // Without a name the next save asks for one.
  state.fileName.clear();
}

void Editor::OpenIcon() {
  TextField(p_, 160, 71, 400, 16, "");
  state.fileName = InputLine(p_, 165, 77, 49, 0);
  // An empty entry loads nothing and leaves the canvas alone, but the earlier name is gone by
  // then.
  if (!state.fileName.empty()) LoadIcon(state.fileName);
}

void Editor::SaveOrSaveAs(int releaseX) {
  // The Save button ends at x 169 and Save As starts at 186. A release at 150 with a known name
  // saves at once; Save without a name goes on to the question, as Save As does.
  if (!state.fileName.empty() && releaseX < 186) {
    SaveIcon(state.fileName);
    return;
  }
  TextField(p_, 160, 71, 400, 16, "");
  state.fileName = InputLine(p_, 165, 77, 49, 0);
  if (!state.fileName.empty()) SaveIcon(state.fileName);
}

void Editor::ClearButton() {
  ClearCanvas();
  p_.setColour(0);
  DrawButton(p_, "Clear", 410, 220, 0, 0);
  p_.delay(500 / kSpeedDivisor);
  DrawButton(p_, "Clear", 410, 220, 0, 1);
  // With a named file, Clear ends by loading it again, which brings back its last saved content. A
  // failed load drops the name.
  if (!state.fileName.empty()) LoadIcon(state.fileName);
}

}  // namespace tesserak::editor
