// icon_array: the top-left SIDE x SIDE cells of an icon file as a C++ array
// of RGBA pixels in the editor's colours, the back colour transparent, as
// tes2png --area SIDExSIDE --transparent draws them. A build tool: programs
// embed their window icon with it.
//   icon_array ICON.TES SIDE NAME OUT.cpp
// OUT.cpp defines `const std::uint8_t NAME[SIDE * SIDE * 4]` in namespace
// tesserak; the declaration is the program's own.
#include <fstream>
#include <iostream>
#include <string>

#include "cli/command_line.h"
#include "fileio/reading.h"
#include "tes2png/tes2png.h"

int main(int argc, char** argv) {
  using namespace tesserak;
  if (argc != 5) {
    std::cerr << "usage: icon_array ICON.TES SIDE NAME OUT.cpp\n";
    return 2;
  }
  const std::string input = argv[1], name = argv[3], output = argv[4];
  const std::optional<int> side = cli::ParseNumber(argv[2], 1, iconfile::kIconSide);
  const fileio::ReadResult read = fileio::ReadFileBounded(input, iconfile::kMaxIconFileSize);
  const iconfile::ParseResult parsed = iconfile::Parse(read.bytes);
  if (read.status != fileio::ReadStatus::kOk || !parsed.ok() || !side) {
    std::cerr << "icon_array: " << input << " is no icon file with " << argv[2] << " x " << argv[2] << " cells\n";
    return 1;
  }
  tes2png::RenderSettings settings;
  settings.transparent = true;
  settings.areaWidth = settings.areaHeight = *side;
  const imageio::RgbImage image = tes2png::RenderIcon(parsed.image, settings);

  std::ofstream out(output);
  out << "// Made by icon_array from " << input << "; do not edit.\n#include <cstdint>\n\n"
      << "namespace tesserak {\nextern const std::uint8_t " << name << "[" << image.pixels.size() << "];\n"
      << "const std::uint8_t " << name << "[" << image.pixels.size() << "] = {";
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    out << (i % 16 == 0 ? "\n   " : "") << ' ' << static_cast<int>(image.pixels[i]) << ',';
  }
  out << "\n};\n}  // namespace tesserak\n";
  out.close();
  if (!out) {
    std::cerr << "icon_array: cannot write " << output << '\n';
    return 1;
  }
  return 0;
}
