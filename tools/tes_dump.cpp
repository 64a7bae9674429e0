// Prints an icon file's back colour and every cell of another colour, one
// "x y colour" line each, for the window tests.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "iconfile/icon_codec.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tes_dump ICON.TES\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto parsed = tesserak::iconfile::Parse(bytes);
  if (!in.is_open() || !parsed.ok()) {
    std::fprintf(stderr, "tes_dump: not an icon file: %s\n", argv[1]);
    return 1;
  }
  std::printf("back %d\n", parsed.image.backColour);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y)
      if (parsed.image.cells[x][y] != parsed.image.backColour) std::printf("%d %d %d\n", x, y, parsed.image.cells[x][y]);
  return 0;
}
