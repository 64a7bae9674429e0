// The program body: start-up, the screen layout, the main loop and the exit fade.
#include <iostream>

#include "editor/editor.h"
#include "toolkit/pictures.h"
#include "toolkit/primitives.h"

namespace tesserak::editor {

using namespace toolkit;

namespace {

void SmallText(platform::Platform& p) { p.setTextStyle(2, 0, 0); }
void ToolbarText(platform::Platform& p) { p.setTextStyle(2, 0, 2); }
void DefaultText(platform::Platform& p) { p.setTextStyle(0, 0, 0); }

}  // namespace

Editor::Editor(platform::Platform& platform) : p_(platform) {}

// Draws the whole screen once, then polls until Esc ends the loop. Returns 1 when graphics cannot
// start, before it has drawn anything, and 0 after a normal exit; a termination request goes to
// EndAtOnce instead.
int Editor::Run(const std::vector<std::string>& args, std::ostream& console, std::istream& consoleInput) {
  console_ = &console;
  leaving_ = false;
  p_.onTerminate = [this](const platform::TerminateRequest& request) { EndAtOnce(request); };
  // The hook captures this editor, while the platform belongs to the caller and may outlive it.
  // The destructor takes the hook off on both ways out, the failed start included.
  struct Unhook {
    platform::Platform& p;
    ~Unhook() { p.onTerminate = nullptr; }
  } unhook{p_};

  if (!StartGraphics(p_, console, consoleInput)) return 1;

  DrawBackdrop(p_, 2, 7, 1);
  SmallText(p_);
  ShadowText(p_, 10, 2, 10, "TESSERAK Ver 1.22b");
  ShadowText(p_, 120, 2, 10, "  - A Programmer's Icon Editor");

  DrawWorkArea();

  Bevel(p_, 395, 272, 8, 8, 0);  // Front box, pressed in
  Bevel(p_, 450, 272, 8, 8, 1);  // Back box
  SmallText(p_);
  ShadowText(p_, 408, 270, 10, "Front");
  ShadowText(p_, 463, 270, 10, "Back");

  // Close box: a cross on light grey.
  FillPanel(p_, 624, 4, 8, 8, 7, 0);
  p_.setColour(0);
  p_.line(624, 4, 631, 11);
  p_.line(633, 4, 626, 11);
  Bevel(p_, 624, 4, 9, 9, 1);

  DefaultText(p_);
  p_.setColour(0);
  DrawButton(p_, "Clear", 410, 220, 0, 1);

  state.fileName.clear();
  state.frontActive = true;
  state.toggled = false;
  state.selection = 0;
  state.backColour = 7;
  ClearCanvas();

  FillPanel(p_, 6, 16, 629, 50, 8, 0);
  FillPanel(p_, 6, 413, 629, 50, 8, 0);
  FillPanel(p_, 6, 362, 629, 50, 8, 0);
  p_.setColour(7);
  for (int y : {361, 363, 66, 413}) p_.line(6, y, 635, y);

  SmallText(p_);
  DrawMailPicture(p_, 380, 467);
  ShadowText(p_, 410, 465, 11, kContactEmail);
  DrawWebPicture(p_, 100, 465);
  ShadowText(p_, 130, 465, 11, kHomePage);

  // 1 stands for no key: the loop tests lastKey on every pass, not just after a new key, so it
  // must hold neither 0 nor 27 here.
  state.lastKey = 1;
  state.blank = true;

  DrawAdjustmentPanel();
  p_.setColour(0);
  DrawToolbar();

  // Only a single argument is taken as a file; with none or several the editor starts blank. An
  // empty argument goes on as no path rather than as an empty one.
  if (args.size() == 1) {
    LoadIconFrom(args[0].empty() ? std::nullopt : std::optional<std::filesystem::path>(args[0]));
    state.blank = false;
  }

  ShowMouse(p_);

  for (;;) {
    PollMouse();
    if (p_.keyWaiting()) state.lastKey = p_.readKey();
    if (state.lastKey == 0) {  // first byte of a key without a character
      // The second byte is dropped, or a 27 there would pass for Esc. Setting lastKey back to 1
      // keeps the 0 from swallowing another key on a later pass.
      if (p_.keyWaiting()) p_.readKey();
      state.lastKey = 1;
    }
    // Asked before the test below because ConfirmSave sets lastKey back to 1 when the save failed,
    // which keeps the loop running. After No or Esc it stays 27 and the loop ends.
    if (!state.blank && !state.saved && state.lastKey == 27) {
      ConfirmSave(state.fileName.empty() ? " Save Icon ?" : "Save Changes ?");
    }
    if (state.lastKey == 27) break;
  }
  // From here HasWorkToRecover says no, so a termination request during the fade writes no
  // recovery file.
  leaving_ = true;

  ExitFade();
  p_.leaveGraphicsMode();
  return 0;
}

// The mouse state carries the request in and the position and buttons out, so the request is set
// for each call. A click counts only when buttons is exactly 1.
void Editor::PollMouse() {
  state.mouse.request = 3;
  MouseCall(p_, state.mouse);
  if (state.mouse.buttons == 1) {
    HandleMouseClick();
    if (afterClick) afterClick();
  }
}

// Writes one intensity to red, green and blue of DAC entries 0 to 64, so they turn to the same
// grey and darken from 31 to 0 in 32 steps. The delay follows the odd indexes: 32 times a step,
// 1024 in all.
void Editor::ExitFade() {
  for (int intensity = 31; intensity >= 0; --intensity) {
    for (int index = 0; index <= 64; ++index) {
      p_.portOut(platform::kDacWriteIndexPort, static_cast<std::uint8_t>(index));
      for (int component = 0; component < 3; ++component) {
        p_.portOut(platform::kDacDataPort, static_cast<std::uint8_t>(intensity));
      }
      if (index % 2 == 1) p_.delay(3 / kSpeedDivisor);
    }
  }
}

void Editor::DrawWorkArea() {
  FillPanel(p_, 170, 120, 330, 220, 7, 0);
  Bevel(p_, 170, 120, 330, 220, 1);
  // Cell (c, r) starts at (180 + 5c, 130 + 5r). The last one, (39, 39), starts at (375, 325), so
  // the grid ends inside the panel.
  for (int c = 0; c < 40; ++c) {
    for (int r = 0; r < 40; ++r) FrameRect(p_, 180 + 5 * c, 130 + 5 * r, 5, 5, 8, 1);
  }
  ShadowText(p_, 410, 140, 15, "Preview");
  Bevel(p_, 413, 155, 50, 50, 1);
  SmallText(p_);
  ShadowText(p_, 390, 290, 11, "Color Palette");
  DefaultText(p_);
  for (int k = 0; k < 8; ++k) {
    FillPanel(p_, 390 + 13 * k, 307, 10, 10, k, 0);
    Bevel(p_, 390 + 13 * k, 307, 10, 10, 1);
    FillPanel(p_, 390 + 13 * k, 320, 10, 10, k + 8, 0);
    Bevel(p_, 390 + 13 * k, 320, 10, 10, 1);
  }
  // Comes after the loop, so that the pressed bevel replaces the raised one on colour 0.
  Bevel(p_, 390, 307, 10, 10, 0);
}

void Editor::DrawToolbar() {
  struct Button {
    int left;
    void (*picture)(platform::Platform&, int, int);
    int pictureX, pictureY;
    const char* label;
    int labelX;
  };
  static constexpr Button kButtons[] = {
      {20, DrawNewPicture, 33, 28, "NEW", 34},        {75, DrawOpenPicture, 87, 32, "OPEN", 88},
      {130, DrawSavePicture, 140, 28, "SAVE", 142},   {185, DrawSaveAsPicture, 195, 28, "SAVE AS", 192},
      {240, DrawQuitPicture, 255, 30, "QUIT", 253},
  };
  ToolbarText(p_);
  for (const Button& b : kButtons) {
    FrameRect(p_, b.left, 25, 40, 30, 7, 1);
    b.picture(p_, b.pictureX, b.pictureY);
    ShadowText(p_, b.labelX, 46, 14, b.label);
  }
  SmallText(p_);
  FillPanel(p_, 6, 67, 629, 25, 8, 0);
  ShadowText(p_, 75, 73, 11, "Icon Filename");
  TextField(p_, 160, 71, 400, 16, "");
  p_.setColour(7);
  p_.line(6, 92, 635, 92);
}

void Editor::DrawAdjustmentPanel() {
  SmallText(p_);
  struct Item {
    const char* label;  // nullptr: an option dot
    int x, y, colour;
  };
  static constexpr Item kItems[] = {
      {"Icon", 35, 374, 10},         {"Adjustment", 15, 387, 10},     {"Float", 203, 382, 7},
      {"Sink", 203, 395, 7},         {"1 pixel", 323, 382, 7},        {"2 pixel", 323, 395, 7},
      {"Increase", 453, 382, 7},     {"Decrease", 453, 395, 7},       {"Button Effect", 175, 366, 10},
      {"Shadow Effect", 295, 366, 10}, {"Color Value", 435, 366, 10}, {"Invert", 572, 378, 10},
      {"Color", 575, 390, 10},       {"Icon Flip", 35, 418, 10},      {nullptr, 32, 437, 0},
      {"Vertical", 45, 434, 7},      {nullptr, 32, 449, 0},           {"Horizon", 45, 446, 7},
      {"Icon Rotate", 135, 418, 10}, {nullptr, 127, 437, 0},          {"Clock Wise", 140, 434, 7},
      {nullptr, 127, 449, 0},        {"Counter Clock", 140, 446, 7},  {"Generate Source Code", 435, 418, 10},
      {nullptr, 407, 437, 0},        {"Quick Basic", 420, 434, 7},    {nullptr, 507, 437, 0},
      {"Turbo Pascal", 520, 434, 7}, {nullptr, 507, 449, 0},          {"Turbo C", 520, 446, 7},
  };
  for (const Item& item : kItems) {
    if (item.label) {
      ShadowText(p_, item.x, item.y, item.colour, item.label);
    } else {
      RadioDot(p_, item.x, item.y, 1);
    }
  }
  DefaultText(p_);

  struct Arrow {
    int fillX, fillY, bevelX, bevelY;
    char glyph;
    int glyphX, glyphY;
  };
  // The glyphs are code page 437 arrowheads with codes below 32. Each bevel starts one pixel up
  // and left of its fill and is two pixels larger, so it frames it.
  static constexpr Arrow kArrows[] = {
      {97, 370, 96, 369, 30, 99, 371},   // up
      {97, 396, 96, 395, 31, 99, 398},   // down
      {82, 383, 81, 382, 17, 83, 384},   // left
      {112, 383, 111, 382, 16, 115, 384},  // right
  };
  for (const Arrow& a : kArrows) {
    FillPanel(p_, a.fillX, a.fillY, 10, 10, 7, 0);
    Bevel(p_, a.bevelX, a.bevelY, 12, 12, 1);
    ShadowText(p_, a.glyphX, a.glyphY, 8, std::string(1, a.glyph));
  }

  // One column of two boxes per effect: 191 for Float and Sink, 309 for 1 and 2 pixel, 439 for
  // Increase and Decrease.
  for (int left : {191, 309, 439}) {
    FillPanel(p_, left + 1, 387, 4, 4, 7, 0);
    Bevel(p_, left, 386, 6, 6, 1);
    FillPanel(p_, left + 1, 400, 4, 4, 7, 0);
    Bevel(p_, left, 399, 6, 6, 1);
  }
  FillPanel(p_, 560, 389, 4, 4, 7, 0);
  Bevel(p_, 559, 388, 6, 6, 1);
}

}  // namespace tesserak::editor
