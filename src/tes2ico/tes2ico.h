// tes2ico: a Tesserak icon file as a Windows icon file: the 16-colour image
// older programs and ico2tes read, then 32-bit images with alpha at the sizes
// today's desktops ask for. The whole run is a function over its arguments
// and streams, so that tests drive it in-process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/batch.h"
#include "iconfile/icon_codec.h"
#include "fileio/safe_writer.h"

namespace tesserak::tes2ico {

struct Options : cli::CommonOptions {
  int areaWidth = iconfile::kIconSide;  // only the top-left cells of this area
  int areaHeight = iconfile::kIconSide;
  // The sides of the 32-bit images, ascending, after the 16-colour one;
  // none with --classic.
  std::vector<int> sizes = {16, 24, 32, 48, 256};
};

// The options, or the one line that says what is wrong with them.
std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args);

// The name written when none is given: the input's with the extension .ico.
std::string DefaultOutputName(const std::string& input);

// The standard Windows palette entry that ico2tes turns back into each
// colour number.
int PaletteIndexOf(int colour);

// The largest side of an icon file image, the one stored PNG-compressed.
inline constexpr int kPngSide = 256;

// The icon file: first the top-left area at 4 bits per pixel in the standard
// palette, the back colour transparent through the AND mask; then a 32-bit
// image of each size in the editor's colours, the back colour transparent
// (SizedPicture), the 256-pixel one PNG-compressed. None when libpng fails.
std::optional<std::vector<std::uint8_t>> EncodeIcon(const iconfile::IconImage& icon, int areaWidth, int areaHeight,
                                                    const std::vector<int>& sizes);

// The run, with the arguments after the program name; returns the exit code,
// the highest met over several files. Help and version go to out, and so
// does an icon written to "-" or /dev/stdout; every failure is one line on
// err; the input "-" is read from the descriptor standardInput.
int RunTes2ico(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               fileio::FileOps& fileOps = fileio::SystemFileOps(), int standardInput = 0);

}  // namespace tesserak::tes2ico
