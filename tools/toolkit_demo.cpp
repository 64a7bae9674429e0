// toolkit_demo: every part of the screen toolkit in a real window. It polls the
// mouse and the keyboard without pause, as the editor does, and reports what
// it sees on standard output, one event a line:
//   ready                      the screen is drawn and the pointer shown
//   click X Y                  the left button went down at (X, Y)
//   release X Y                all buttons are up again, at (X, Y)
//   right X Y                  the right button went down at (X, Y)
//   drag X Y                   a button is still held, now at (X, Y)
//   key CODE                   a key code read in the main loop (0, then the scan code)
//   text CHARS | text-esc      what the input line returned
//   option N                   option dot N was chosen
//   button NAME                a push button was clicked
//   bye                        Esc (or the window's close button) ended the demo
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "toolkit/input_line.h"
#include "toolkit/mouse.h"
#include "toolkit/pictures.h"
#include "toolkit/primitives.h"

namespace {

using namespace tesserak;
using toolkit::Platform;

void Report(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

struct Area {
  int x, y, w, h;  // inclusive, as the primitives take them
  bool contains(int px, int py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

// The text field with its input line.
constexpr Area kField{330, 300, 200, 16};
// Option dots, each with its label to the right.
constexpr int kOptionX = 60, kOptionY = 300, kOptionStep = 18, kOptions = 3;
// Push buttons: caption, position, hot letter.
struct Button {
  const char* caption;
  int x, y, hot;
  Area area() const { return {x, y, 8 * static_cast<int>(std::string(caption).size()) + 20, 18}; }
};
constexpr Button kButtons[] = {{"OK", 330, 340, 1}, {"Cancel", 390, 340, 1}};

void DrawToolbarButton(Platform& p, int x, const char* caption, void (*picture)(Platform&, int, int), int px,
                       int py) {
  toolkit::FillPanel(p, x, 24, 40, 40, 7, 0);
  toolkit::Bevel(p, x, 24, 40, 40, 1);
  picture(p, px, py);
  p.setTextStyle(2, 0, 2);
  p.setColour(0);
  p.writeText(x + 20 - 3 * static_cast<int>(std::string(caption).size()), 50, caption);
  p.setTextStyle(0, 0, 0);
}

void DrawOptions(Platform& p, int chosen) {
  for (int i = 0; i < kOptions; ++i) toolkit::RadioDot(p, kOptionX, kOptionY + kOptionStep * i, i == chosen ? 0 : 1);
}

void DrawScreen(Platform& p) {
  toolkit::DrawBackdrop(p, 1, 8, 1);
  toolkit::ShadowText(p, 12, 5, 15, "Tesserak toolkit demo");

  // Toolbar: the five button pictures in 40-px frames with captions in font 2 size 2.
  toolkit::ShadowPanel(p, 20, 20, 280, 48, 7, 0);
  DrawToolbarButton(p, 26, "NEW", toolkit::DrawNewPicture, 39, 27);
  DrawToolbarButton(p, 80, "OPEN", toolkit::DrawOpenPicture, 91, 31);
  DrawToolbarButton(p, 134, "SAVE", toolkit::DrawSavePicture, 145, 27);
  DrawToolbarButton(p, 188, "SAVE AS", toolkit::DrawSaveAsPicture, 198, 26);
  DrawToolbarButton(p, 242, "QUIT", toolkit::DrawQuitPicture, 255, 29);

  // Fonts.
  toolkit::ShadowPanel(p, 320, 20, 290, 120, 3, 1);
  p.setColour(0);
  p.writeText(332, 34, "Font 0: 8x8, code page 437");
  p.writeText(332, 46, "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \x10\x11\x1E\x1F \x82\x84\x94\x81\xE1\x9C");
  p.setTextStyle(2, 0, 0);
  p.writeText(332, 62, "Font 2 at size 0: Icon Filename");
  p.setTextStyle(2, 0, 2);
  p.writeText(332, 80, "FONT 2 SIZE 2");
  p.setTextStyle(0, 0, 0);
  toolkit::FrameRect(p, 328, 100, 274, 30, 14, 2);
  toolkit::TextField(p, 336, 106, 258, 16, "TextField, centred small text");

  // Pictures of the bottom bar and a panel of all seven.
  toolkit::ShadowPanel(p, 20, 100, 280, 150, 15, 2);
  p.setColour(1);
  p.writeText(34, 114, "The seven pictures");
  toolkit::DrawNewPicture(p, 34, 134);
  toolkit::DrawOpenPicture(p, 64, 138);
  toolkit::DrawSavePicture(p, 98, 134);
  toolkit::DrawSaveAsPicture(p, 132, 133);
  toolkit::DrawQuitPicture(p, 168, 136);
  toolkit::DrawMailPicture(p, 198, 138);
  toolkit::DrawWebPicture(p, 230, 134);
  p.setTextStyle(2, 0, 0);
  p.setColour(0);
  p.writeText(34, 170, "Click, type, press Esc to end.");
  p.writeText(34, 186, "Alt+Enter: full screen.");
  p.setTextStyle(0, 0, 0);

  // Options, text field and buttons.
  toolkit::ShadowPanel(p, 40, 280, 520, 90, 7, 1);
  p.setColour(0);
  for (int i = 0; i < kOptions; ++i) {
    p.writeText(kOptionX + 14, kOptionY + kOptionStep * i, "Option " + std::to_string(i + 1));
  }
  DrawOptions(p, 0);
  p.setTextStyle(2, 0, 0);
  p.writeText(kField.x, kField.y - 12, "Click the field and type:");
  p.setTextStyle(0, 0, 0);
  toolkit::TextField(p, kField.x, kField.y, kField.w, kField.h, "");
  for (const Button& b : kButtons) toolkit::DrawButton(p, b.caption, b.x, b.y, b.hot, 1);

  // Bottom bar.
  toolkit::DrawWebPicture(p, 100, 465);
  toolkit::DrawMailPicture(p, 380, 467);
  p.setColour(15);
  p.writeText(122, 469, "toolkit");
  p.writeText(400, 469, "demo");
}

void RunInputLine(Platform& p) {
  toolkit::HideMouse(p);
  toolkit::TextField(p, kField.x, kField.y, kField.w, kField.h, "");
  const std::string text = toolkit::InputLine(p, kField.x + 4, kField.y + 5, 24, 0);
  toolkit::ShowMouse(p);
  Report(text == toolkit::kEscMarker ? "text-esc" : "text " + text);
}

void PressButton(Platform& p, const Button& b) {
  toolkit::HideMouse(p);
  toolkit::DrawButton(p, b.caption, b.x, b.y, b.hot, 0);
  p.delay(66);
  toolkit::DrawButton(p, b.caption, b.x, b.y, b.hot, 1);
  toolkit::ShowMouse(p);
  Report(std::string("button ") + b.caption);
}

void HandleClick(Platform& p, int x, int y) {
  if (kField.contains(x, y)) {
    toolkit::WaitLeftRelease(p);
    RunInputLine(p);
    return;
  }
  for (const Button& b : kButtons) {
    if (b.area().contains(x, y)) {
      toolkit::WaitLeftRelease(p);
      PressButton(p, b);
      return;
    }
  }
  for (int i = 0; i < kOptions; ++i) {
    if (Area{kOptionX, kOptionY + kOptionStep * i, 70, 8}.contains(x, y)) {
      toolkit::HideMouse(p);
      DrawOptions(p, i);
      toolkit::ShowMouse(p);
      Report("option " + std::to_string(i + 1));
      return;
    }
  }
}

}  // namespace

int main() {
  platform::Platform p(std::make_unique<platform::SdlBackend>());
  if (!toolkit::StartGraphics(p, std::cerr, std::cin)) return 1;
  DrawScreen(p);
  toolkit::ShowMouse(p);
  Report("ready");

  std::uint16_t lastButtons = 0;
  std::uint16_t lastX = 0, lastY = 0;
  for (;;) {
    toolkit::MouseRegisters regs;
    regs.request = 3;
    toolkit::MouseCall(p, regs);
    if (regs.buttons != 0 && regs.buttons == lastButtons && (regs.x != lastX || regs.y != lastY)) {
      Report("drag " + std::to_string(regs.x) + " " + std::to_string(regs.y));
    }
    lastX = regs.x;
    lastY = regs.y;
    if (regs.buttons != lastButtons) {
      const std::string at = " " + std::to_string(regs.x) + " " + std::to_string(regs.y);
      if (regs.buttons == 0) Report("release" + at);
      if ((regs.buttons & 1) && !(lastButtons & 1)) Report("click" + at);
      if ((regs.buttons & 2) && !(lastButtons & 2)) Report("right" + at);
      const bool leftPress = regs.buttons == 1 && lastButtons == 0;
      lastButtons = regs.buttons;
      if (leftPress) {
        HandleClick(p, regs.x, regs.y);
        regs.request = 3;
        toolkit::MouseCall(p, regs);
        if (regs.buttons == 0 && lastButtons != 0) {
          Report("release " + std::to_string(regs.x) + " " + std::to_string(regs.y));
        }
        lastButtons = regs.buttons;
      }
    }
    if (p.keyWaiting()) {
      const std::uint8_t key = p.readKey();
      Report("key " + std::to_string(key));
      if (key == 27) break;
    }
  }
  p.leaveGraphicsMode();
  Report("bye");
  return 0;
}
