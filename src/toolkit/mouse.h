// Mouse services over the driver's functions 1, 2 and 3.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace tesserak::toolkit {

using platform::Platform;

// The driver's registers AX, BX, CX, DX: function in, answer out.
struct MouseRegisters {
  std::uint16_t request = 0;  // AX
  std::uint16_t buttons = 0;  // BX
  std::uint16_t x = 0;        // CX
  std::uint16_t y = 0;        // DX
};

void MouseCall(Platform& p, MouseRegisters& regs);
void ShowMouse(Platform& p);
void HideMouse(Platform& p);
// True once the left (right) button held alone has been let go; false at once
// if it was not held alone.
bool WaitLeftRelease(Platform& p);
bool WaitRightRelease(Platform& p);
// Waits up to n tenths of a second for a click or a key; the key stays queued.
void WaitClickOrKey(Platform& p, int tenths);

}  // namespace tesserak::toolkit
