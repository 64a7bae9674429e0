// The mouse pointer the backends draw over the picture: an arrow with its hot
// spot at the top-left pixel.
#pragma once

#include <array>
#include <string_view>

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

}  // namespace tesserak::platform
