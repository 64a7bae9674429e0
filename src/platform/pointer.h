// The mouse pointer the backends draw over the picture: an arrow with its hot
// spot at the top-left pixel.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/framebuffer.h"

namespace tesserak::platform {

// 'X' black outline, 'o' white fill, '.' transparent.
inline constexpr int kPointerWidth = 11;
inline constexpr int kPointerHeight = 18;
inline constexpr std::array<std::string_view, kPointerHeight> kPointerShape = {
    "X..........",  //
    "XX.........",  //
    "XoX........",  //
    "XooX.......",  //
    "XoooX......",  //
    "XooooX.....",  //
    "XoooooX....",  //
    "XooooooX...",  //
    "XoooooooX..",  //
    "XooooooooX.",  //
    "XoooooXXXXX",  //
    "XooXooX....",  //
    "XoX.XooX...",  //
    "XX..XooX...",  //
    "X....XooX..",  //
    ".....XooX..",  //
    "......XooX.",  //
    "......XXX..",  //
};

// The screen pixels the pointer covers with its hot spot on (x, y).
inline Rect PointerArea(int x, int y) {
  return Rect{x, y, std::min(x + kPointerWidth - 1, kScreenWidth - 1), std::min(y + kPointerHeight - 1, kScreenHeight - 1)};
}

}  // namespace tesserak::platform
