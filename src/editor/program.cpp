// The program body: start-up, the screen layout, the main loop and the exit fade.
#include <iostream>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "toolkit/pictures.h"
#include "toolkit/primitives.h"

namespace tesserak::editor {

using namespace toolkit;
using namespace layout;

namespace {

// ShadowText is given no style and draws in the one last set, so calls to these three must stay
// ahead of the text they are for.
void SmallText(platform::Platform& p) { p.setTextStyle(2, 0, 0); }
void ToolbarText(platform::Platform& p) { p.setTextStyle(2, 0, 2); }
void DefaultText(platform::Platform& p) { p.setTextStyle(0, 0, 0); }

}  // namespace

Editor::Editor(platform::Platform& platform) : p_(platform) {}

Editor::~Editor() { p_.setErrand(nullptr); }

// Ends with 1 when graphics cannot start and 0 after a normal quit. Recovery runs first because
// its newest file may become the argument; the icon is read only after DrawScreen, which resets
// the state and clears the canvas.
int Editor::Run(const std::vector<std::string>& givenArgs, std::ostream& console, std::istream& consoleInput) {
  console_ = &console;
  leaving_ = false;
  p_.onTerminate = [this](const platform::TerminateRequest& request) { EndAtOnce(request); };
  // The terminate hook captures this, so it is removed on every way out of Run, the early return
  // included.
  struct Unhook {
    platform::Platform& p;
    ~Unhook() {
      p.onTerminate = nullptr;
      p.setErrand(nullptr);
    }
  } unhook{p_};

  std::vector<std::string> args = givenArgs;
  const std::vector<std::filesystem::path> recovered = StartRecoveryCopies();
  // Without a file of its own, the editor opens the newest icon recovered.
  if (args.empty() && !recovered.empty()) args = {recovered.back().string()};
  if (!StartGraphics(p_, console, consoleInput)) return 1;
  DrawScreen();
  // Two or more arguments open nothing. An empty one becomes no path, so ReadIcon reports it as
  // not found; others are used as given, without the code page conversion typed names get.
  if (args.size() == 1) {
    const LoadResult loaded = ReadIcon(args[0].empty() ? std::nullopt : std::optional<std::filesystem::path>(args[0]));
    state.blank = false;
    // ReadIcon has already updated the title, but without this name, hence the second update
    // below.
    if (loaded != LoadResult::kNothing) state.startName = CommandLineFileName(args[0]);
    UpdateWindowTitle();
  }
  ShowMouse(p_);
  MainLoop();
  leaving_ = true;
  // MainLoop returns only on key 27 with any save question already asked, so the recovery copy is
  // ended here, before the fade.
  EndRecoveryCopy();

  ExitFade();
  p_.leaveGraphicsMode();
  return 0;
}

// Paints the screen and sets the matching start state: Front pressed in, colour 0 selected, back
// colour 7. Panels are filled before the items that lie on them.
void Editor::DrawScreen() {
  DrawBackdrop(p_, 2, 7, 1);
  SmallText(p_);
  ShadowText(p_, 10, 2, 10, "TESSERAK Ver 1.22b");
  ShadowText(p_, 120, 2, 10, "  - A Programmer's Icon Editor");

  DrawWorkArea();

  Bevel(p_, kFrontBox, 0);  // pressed in
  Bevel(p_, kBackBox, 1);
  SmallText(p_);
  ShadowText(p_, 408, 270, 10, "Front");
  ShadowText(p_, 463, 270, 10, "Back");

  // Close box: a cross on light grey.
  const Box& close = kCloseBox;
  FillPanel(p_, close.x, close.y, close.w - 1, close.h - 1, 7, 0);
  p_.setColour(0);
  p_.line(close.x, close.y, close.x + 7, close.y + 7);
  p_.line(close.right(), close.y, close.x + 2, close.y + 7);
  Bevel(p_, close, 1);

  DefaultText(p_);
  p_.setColour(0);
  DrawButton(p_, "Clear", kClearButton.x, kClearButton.y, 0, 1);

  state.fileName.clear();
  state.frontActive = true;
  state.toggled = false;
  state.selection = 0;
  state.backColour = 7;
  ClearCanvas();

  FillPanel(p_, kToolbar, 8, 0);
  FillPanel(p_, kLowerPanel, 8, 0);
  FillPanel(p_, kAdjustmentPanel, 8, 0);
  p_.setColour(7);
  for (int y : kSeparatorYs) p_.line(kSeparatorLeft, y, kSeparatorRight, y);

  SmallText(p_);
  DrawMailPicture(p_, kMailPicture.x, kMailPicture.y);
  ShadowText(p_, 410, 465, 11, kContactEmail);
  DrawWebPicture(p_, kWebPicture.x, kWebPicture.y);
  ShadowText(p_, 130, 465, 11, kHomePage);

  // 1 means no key: MainLoop acts only on 0 and 27.
  state.lastKey = 1;
  state.blank = true;

  DrawAdjustmentPanel();
  p_.setColour(0);
  DrawToolbar();
}

void Editor::MainLoop() {
  for (;;) {
    PollMouse();
    if (p_.keyWaiting()) state.lastKey = p_.readKey();
    if (state.lastKey == 0) {  // first byte of a key without a character
      // The second byte is read and dropped; left waiting, a 27 there would pass for Escape in the
      // next round.
      if (p_.keyWaiting()) p_.readKey();
      state.lastKey = 1;
    }
    if (HasUnsavedChanges() && state.lastKey == 27) {
      ConfirmSave(state.fileName.empty() ? kSaveIconQuestion : kSaveChangesQuestion);
    }
    // Tested again after the question, so a key changed while ConfirmSave ran keeps the loop
    // going.
    if (state.lastKey == 27) return;
  }
}

void Editor::PollMouse() {
  state.mouse.request = 3;
  MouseCall(p_, state.mouse);
  if (state.mouse.buttons == 1) {
    HandleMouseClick();
    UpdateWindowTitle();  // a name typed and then not used
    if (afterClick) afterClick();
  }
}

// Writes one value to all three components of entries 0-64, so the first step turns them to the
// same grey, 31 of the DAC's 63, and the 31 steps after it bring them to black.
void Editor::ExitFade() {
  for (int intensity = 31; intensity >= 0; --intensity) {
    for (int index = 0; index <= 64; ++index) {
      p_.portOut(platform::kDacWriteIndexPort, static_cast<std::uint8_t>(index));
      for (int component = 0; component < 3; ++component) {
        p_.portOut(platform::kDacDataPort, static_cast<std::uint8_t>(intensity));
      }
      // Waits after every second entry: 32 waits a step, 1024 in the whole fade.
      if (index % 2 == 1) p_.delay(3 / kSpeedDivisor);
    }
  }
}

void Editor::DrawWorkArea() {
  FillPanel(p_, kWorkPanel, 7, 0);
  Bevel(p_, kWorkPanel, 1);
  for (int c = 0; c < kGridCells; ++c) {
    for (int r = 0; r < kGridCells; ++r) FrameRect(p_, GridCell(c, r), 8, 1);
  }
  ShadowText(p_, 410, 140, 15, "Preview");
  Bevel(p_, kPreviewFrame, 1);
  SmallText(p_);
  ShadowText(p_, 390, 290, 11, "Color Palette");
  DefaultText(p_);
  for (int k = 0; k < 8; ++k) {
    // Each pass draws a column of two: k = 3 gives colour 3 at (429, 307) and 11 at (429, 320).
    FillPanel(p_, Swatch(k), k, 0);
    Bevel(p_, Swatch(k), 1);
    FillPanel(p_, Swatch(k + 8), k + 8, 0);
    Bevel(p_, Swatch(k + 8), 1);
  }
  // Colour 0 is the selection at the start; the loop has just raised its swatch, so it is pressed
  // in last.
  Bevel(p_, Swatch(0), 0);
}

void Editor::DrawToolbar() {
  struct Button {
    Box frame;
    void (*picture)(platform::Platform&, int, int);
    int pictureX, pictureY;
    const char* label;
    int labelX;
  };
  static constexpr Button kButtons[] = {
      {kNewFrame, DrawNewPicture, 33, 28, "NEW", 34},
      {kOpenFrame, DrawOpenPicture, 87, 32, "OPEN", 88},
      {kSaveFrame, DrawSavePicture, 140, 28, "SAVE", 142},
      {kSaveAsFrame, DrawSaveAsPicture, 195, 28, "SAVE AS", 192},
      {kQuitFrame, DrawQuitPicture, 255, 30, "QUIT", 253},
  };
  ToolbarText(p_);
  for (const Button& b : kButtons) {
    FrameRect(p_, b.frame, 7, 1);
    b.picture(p_, b.pictureX, b.pictureY);
    ShadowText(p_, b.labelX, 46, 14, b.label);
  }
  SmallText(p_);
  FillPanel(p_, kFileNameBar, 8, 0);
  ShadowText(p_, 75, 73, 11, "Icon Filename");
  // Also clears state.startName, so Run has to set that name after DrawScreen.
  ClearFileNameBar();
  p_.setColour(7);
  p_.line(kSeparatorLeft, kFileNameBar.bottom(), kSeparatorRight, kFileNameBar.bottom());
}

void Editor::DrawAdjustmentPanel() {
  SmallText(p_);
  // An entry is a caption or, with a null label, an option dot; a dot's colour goes unused.
  struct Item {
    const char* label;  // nullptr: an option dot
    int x, y, colour;
  };
  constexpr auto Dot = [](const Box& dot) { return Item{nullptr, dot.x, dot.y, 0}; };
  static constexpr Item kItems[] = {
      {"Icon", 35, 374, 10},         {"Adjustment", 15, 387, 10},     {"Float", 203, 382, 7},
      {"Sink", 203, 395, 7},         {"1 pixel", 323, 382, 7},        {"2 pixel", 323, 395, 7},
      {"Increase", 453, 382, 7},     {"Decrease", 453, 395, 7},       {"Button Effect", 175, 366, 10},
      {"Shadow Effect", 295, 366, 10}, {"Color Value", 435, 366, 10}, {"Invert", 572, 378, 10},
      {"Color", 575, 390, 10},       {"Icon Flip", 35, 418, 10},      Dot(kVerticalDot),
      {"Vertical", 45, 434, 7},      Dot(kHorizonDot),                {"Horizon", 45, 446, 7},
      {"Icon Rotate", 135, 418, 10}, Dot(kClockWiseDot),              {"Clock Wise", 140, 434, 7},
      Dot(kCounterClockDot),         {"Counter Clock", 140, 446, 7},  {"Generate Source Code", 435, 418, 10},
      Dot(kQuickBasicDot),           {"Quick Basic", 420, 434, 7},    Dot(kTurboPascalDot),
      {"Turbo Pascal", 520, 434, 7}, Dot(kTurboCDot),                 {"Turbo C", 520, 446, 7},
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
    Box box;
    char glyph;
    int glyphX, glyphY;
  };
  static constexpr Arrow kArrows[] = {
      {kUpArrow, 30, 99, 371},
      {kDownArrow, 31, 99, 398},
      {kLeftArrow, 17, 83, 384},
      {kRightArrow, 16, 115, 384},
  };
  for (const Arrow& a : kArrows) {
    // Only the interior is filled, leaving the edge to Bevel: the up arrow's box spans x 96-108,
    // its fill 97-107.
    FillPanel(p_, a.box.inset(1), 7, 0);
    Bevel(p_, a.box, 1);
    ShadowText(p_, a.glyphX, a.glyphY, 8, std::string(1, a.glyph));
  }

  for (const Box& button : {kFloatButton, kSinkButton, kShadow1Button, kShadow2Button, kIncreaseButton,
                            kDecreaseButton, kInvertButton}) {
    FillPanel(p_, button.inset(1), 7, 0);
    Bevel(p_, button, 1);
  }
}

}  // namespace tesserak::editor
