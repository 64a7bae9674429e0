// png2tes: a PNG image or an image of a Windows icon file as a Tesserak icon
// file. The whole run is a function over its arguments and streams, so that
// tests drive it in-process.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/batch.h"
#include "iconfile/icon_codec.h"
#include "fileio/safe_writer.h"
#include "imageio/ico_reader.h"
#include "imageio/picture.h"

namespace tesserak::png2tes {

inline constexpr int kMaxScale = 64;

struct Options : cli::CommonOptions {
  int index = 0;             // the ICO image, from 1; 0: the largest that fits
  std::optional<int> back;   // the back colour; none: chosen
  int scale = 1;             // scale x scale pixels are one cell
  bool fit = false;          // reduce a larger picture to fit
  bool dither = false;
};

// The options, or the one line that says what is wrong with them.
std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args);

// The name written when none is given: the input's with the extension .TES.
std::string DefaultOutputName(const std::string& input);

// The image of an icon file taken without --index: the largest (by area) of
// at most 40 x 40 cells at the scale, the deepest on a tie; with fit and none
// small enough, the smallest. None when no image can be read or fits.
const imageio::IcoEntry* ChooseEntry(const std::vector<imageio::IcoEntry>& entries, int scale, bool fit);

// The cells a width x height picture becomes: scale x scale blocks, then, if
// that is more than 40 x 40, the largest size within it of the same shape.
std::pair<int, int> CellSize(int width, int height, int scale);

// The largest picture taken as tes2ico's centred icon (CentredIcon): the
// largest side an icon file image has.
inline constexpr int kMaxCentredSide = 256;

// A picture of at most 256 x 256 pixels, larger than 40 x 40, whose part
// outside its centred square of 40N x 40N pixels (N the largest whole number
// that fits, the odd pixel of a margin right and below) is all transparent
// (alpha 0), as tes2ico centres the icon in its larger images: that square.
// None for any other picture.
std::optional<imageio::Picture> CentredIcon(const imageio::Picture& picture);

struct Icon {
  iconfile::IconCells cells{};
  int backColour = 7;
};

// A picture of one pixel a cell, at most 40 x 40, as an icon, as the
// options ask.
Icon IconOfCells(const imageio::Picture& cells, const Options& options);
// A picture whose CellSize is at most 40 x 40 as an icon: reduced to its
// cells, then as IconOfCells.
Icon ConvertPicture(const imageio::Picture& picture, const Options& options);

// The run, with the arguments after the program name; returns the exit code,
// the highest met over several files. Help and version go to out, and so
// does an icon file written to "-" or /dev/stdout; every failure is one line
// on err; the input "-" is read from the descriptor standardInput.
int RunPng2tes(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               fileio::FileOps& fileOps = fileio::SystemFileOps(), int standardInput = 0);

}  // namespace tesserak::png2tes
