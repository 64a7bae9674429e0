// tes2png: an icon file (".TES") as a PNG image in the editor's colours.
// The whole run is a function over its arguments and streams, so that tests
// drive it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/batch.h"
#include "iconfile/icon_codec.h"
#include "fileio/safe_writer.h"
#include "imageio/png_writer.h"

namespace tesserak::tes2png {

inline constexpr int kMaxScale = 64;
inline constexpr int kMaxSize = 4096;

// What the picture shows and how large.
struct RenderSettings {
  int scale = 1;             // each cell becomes scale x scale pixels
  int size = 0;              // if not 0, in place of scale: the largest picture that fits in size x size
  bool transparent = false;  // the back colour as full transparency
  int areaWidth = iconfile::kIconSide;   // only the top-left cells of this area
  int areaHeight = iconfile::kIconSide;
};

struct Options : cli::CommonOptions {
  RenderSettings render;
};

// The options, or the one line that says what is wrong with them.
std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args);

// The name written when none is given: the input's with the extension .png,
// which replaces no file unless forced.
std::string DefaultOutputName(const std::string& input);

struct PictureSize {
  int width = 0, height = 0;
};
// The picture's size in pixels. With settings.size, the largest whole scale
// whose picture fits in size x size; where even one pixel a cell is too
// large, the picture shrunk to fit, its longer side size pixels.
PictureSize SizeOfPicture(const RenderSettings& settings);

// The icon's cells in the colours the editor shows them in; RGBA when the back
// colour is transparent, else RGB. Each pixel shows the cell under its centre.
imageio::RgbImage RenderIcon(const iconfile::IconImage& icon, const RenderSettings& settings);

// The same picture as it is written: indices into the 16 colours in their
// numbers' order, the back colour's entry transparent when asked for.
imageio::IndexedImage RenderIndexed(const iconfile::IconImage& icon, const RenderSettings& settings);

// The run, with the arguments after the program name; returns the exit code,
// the highest met over several files. Help, version and an image written to
// "-" or /dev/stdout go to out, every failure is one line on err; the input
// "-" is read from the descriptor standardInput.
int RunTes2png(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               fileio::FileOps& fileOps = fileio::SystemFileOps(), int standardInput = 0);

}  // namespace tesserak::tes2png
