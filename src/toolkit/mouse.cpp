/*
 * Switches the pointer on and off and detects clicks by polling function 3 through MouseCall,
 * which passes the registers to the platform.
 */
#include "toolkit/mouse.h"

namespace tesserak::toolkit {
namespace {

// The state is compared with the whole button mask, so with both buttons held (3) neither 1 nor 2
// matches. The loop polls without a delay until the mask changes.
bool WaitRelease(Platform& p, std::uint16_t state) {
  MouseRegisters regs;
  regs.request = 3;
  MouseCall(p, regs);
  if (regs.buttons != state) return false;
  do {
    regs.request = 3;
    MouseCall(p, regs);
  } while (regs.buttons == state);
  return true;
}

}  // namespace

void MouseCall(Platform& p, MouseRegisters& regs) { p.mouseInterrupt(regs.request, regs.buttons, regs.x, regs.y); }

void ShowMouse(Platform& p) {
  MouseRegisters regs;
  regs.request = 1;
  MouseCall(p, regs);
}

void HideMouse(Platform& p) {
  MouseRegisters regs;
  regs.request = 2;
  MouseCall(p, regs);
}

bool WaitLeftRelease(Platform& p) { return WaitRelease(p, 1); }
bool WaitRightRelease(Platform& p) { return WaitRelease(p, 2); }

void WaitClickOrKey(Platform& p, int tenths) {
  ShowMouse(p);
  for (int i = 0; i < tenths; ++i) {
    if (WaitLeftRelease(p) || WaitRightRelease(p) || p.keyWaiting()) break;
    p.delay(100);
  }
}

}  // namespace tesserak::toolkit
