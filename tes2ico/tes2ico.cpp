/*
 * Turns the cells of one icon file into a Windows icon of several images, from command line to
 * finished file. ParseArguments yields either checked options or a one-line problem; RunTes2ico
 * then reads and parses the input, and EncodeIcon builds the images and encodes them in memory. A
 * step that fails ends the run with an exit code, and writing comes last, so a damaged input or a
 * failed encoding leaves an existing output file as it was.
 */
#include "tes2ico/tes2ico.h"

#include <algorithm>
#include <ostream>

#include "converter/ico_decoder.h"
#include "imageio/ico_encoder.h"
#include "imageio/tool_io.h"
#include "tes2ico/sized_images.h"

#ifndef TESSERAK_VERSION
#define TESSERAK_VERSION "unknown"
#endif

namespace tesserak::tes2ico {
namespace {

constexpr std::string_view kUsage = "tes2ico ICON.TES [OUT.ico] [--area WxH] [--sizes LIST | --classic] [--force]";
constexpr std::string_view kExtension = ".ico";

const char* const kHelp[] = {
    "Usage: tes2ico ICON.TES [OUT.ico] [--area WxH] [--sizes LIST | --classic] [--force]",
    "Writes a Tesserak icon file as a Windows icon file: first a 16-colour image of",
    "the icon's cells, as ico2tes and older programs read it, then 32-bit images",
    "with alpha of 16, 24, 32, 48 and 256 pixels (the 256 one PNG-compressed) in the",
    "editor's colours. Each holds the icon at the largest whole scale that fits,",
    "centred; the 16, 24 and 32 ones hold it reduced. The icon's back colour is",
    "transparent in every image.",
    "",
    "  OUT.ico          the icon file to write; default: ICON with the extension .ico,",
    "                   which must not exist yet",
    "  --area WxH       only the top-left W x H cells, each from 1 to 40 (default",
    "                   40x40), in every image",
    "  --sizes LIST     the sizes of the 32-bit images instead, each from 1 to 256,",
    "                   e.g. 16,32,256; the 16-colour image still comes first",
    "  --classic        the 16-colour image alone",
    "  -f, --force      replace the file of the default name if there is one",
    "  --help           show this text",
    "  --version        show the version",
    "",
    "Exit codes: 0 written, 1 the icon file cannot be opened, 2 it is not a Tesserak",
    "icon file or is damaged, 3 the Windows icon file cannot be written or the file",
    "of the default name exists, 4 wrong command line.",
};

// The codes start above the range of a char, so a long option's code cannot equal a short option's
// letter, such as 'f', where ParseArguments compares them.
enum OptionCode { kArea = 256, kSizes, kClassic, kHelpOption, kVersion };

// The layout is getopt_long's, and the zero entry ends the table. A new option needs a branch in
// ParseArguments as well: its loop passes over a code it does not know without a message.
const struct option kLongOptions[] = {
    {"area", required_argument, nullptr, kArea},
    {"sizes", required_argument, nullptr, kSizes},
    {"classic", no_argument, nullptr, kClassic},
    imageio::kForceOption,
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// "16,32,256": sides from 1 to 256, ascending with each once.
std::optional<std::vector<int>> ParseSizes(std::string_view text) {
  std::vector<int> sizes;
  // For "16,32" the first comma is at 2, giving "16" and start 3; then find fails, min turns that
  // into the length 5, and "32" is the last piece. After a trailing comma start equals the length,
  // which substr allows, and ParseNumber gets an empty piece.
  for (std::size_t start = 0;;) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto side = imageio::ParseNumber(text.substr(start, comma - start), 1, kPngSide);
    if (!side) return std::nullopt;
    sizes.push_back(*side);
    if (comma == text.size()) break;
    start = comma + 1;
  }
  // unique drops equal neighbours only, so the sort must come first: 48,16,48 becomes 16,48,48 and
  // then 16,48.
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

}  // namespace

std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args) {
  const imageio::CommandLine line = imageio::ParseCommandLine(args, "f", kLongOptions);
  if (!line.problem.empty()) return line.problem;
  Options options;
  // Noted during the loop and judged after it, so --classic and --sizes clash in either order.
  bool sizesGiven = false, classic = false;
  for (const auto& [code, value] : line.options) {
    if (code == kArea) {
      const auto area = imageio::ParseArea(value);
      if (!area) return "the area must be WxH with W and H from 1 to 40, not '" + value + "'";
      options.areaWidth = area->first;
      options.areaHeight = area->second;
    } else if (code == kSizes) {
      auto sizes = ParseSizes(value);
      if (!sizes) return "the sizes must be a list such as 16,32,256 of sides from 1 to 256, not '" + value + "'";
      options.sizes = std::move(*sizes);
      sizesGiven = true;
    } else if (code == kClassic) {
      classic = true;
    } else if (code == 'f') {
      options.force = true;
    } else if (code == kHelpOption) {
      options.help = true;
    } else if (code == kVersion) {
      options.version = true;
    }
  }
  // Help and version need no file name, so they return before the names are looked at. A bad
  // --area or --sizes value has already been reported by then, even next to --help.
  if (options.help || options.version) return options;
  if (classic && sizesGiven) return "--classic writes the 16-colour image alone: leave out --sizes";
  // With no sizes left, EncodeIcon adds nothing after the 16-colour image.
  if (classic) options.sizes.clear();
  const std::string problem =
      imageio::TakeFileNames(line.names, "icon file", "Windows icon file", options.input, options.output);
  if (!problem.empty()) return problem;
  return options;
}

std::string DefaultOutputName(const std::string& input) { return imageio::ChooseOutputName("", input, kExtension).name; }

// Searches the map backwards, from the colour stored in it to its position, which is the index the
// 16-colour image needs. A colour that is not in the map gives the map's length, one past the last
// index, so cells must hold mapped colours.
int PaletteIndexOf(int colour) {
  const auto& map = converter::kDirectMapA;
  return static_cast<int>(std::find(map.begin(), map.end(), colour) - map.begin());
}

// Builds the 16-colour image cell by cell and scales one shared picture of the area for the
// others. An empty result means the encoder failed. The area must lie within the icon's cells, as
// nothing here checks it.
std::optional<std::vector<std::uint8_t>> EncodeIcon(const iconfile::IconImage& icon, int areaWidth, int areaHeight,
                                                    const std::vector<int>& sizes) {
  imageio::Ico4Image classic;
  classic.width = areaWidth;
  classic.height = areaHeight;
  for (std::size_t i = 0; i < classic.palette.size(); ++i) {
    const converter::PaletteRgb& entry = converter::kReferencePalette1[i];
    classic.palette[i] = {entry.red, entry.green, entry.blue};
  }
  // The image is filled row by row, while cells is indexed by column first; swapping the loops
  // would transpose the icon. A back-coloured cell keeps its colour index and is marked
  // transparent beside it.
  for (int y = 0; y < areaHeight; ++y) {
    for (int x = 0; x < areaWidth; ++x) {
      const int colour = icon.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
      classic.index.push_back(static_cast<std::uint8_t>(PaletteIndexOf(colour)));
      classic.transparent.push_back(colour == icon.backColour);
    }
  }
  std::vector<imageio::IcoImage> images = {classic};
  const imageio::Picture area = AreaPicture(icon, areaWidth, areaHeight);
  // The list's order is the order in the file, so the images follow the classic one by ascending
  // side when the sizes come from ParseSizes. The flag asks for PNG compression at side 256 alone.
  for (const int side : sizes) images.push_back(imageio::Ico32Image{SizedPicture(area, side), side == kPngSide});
  return imageio::EncodeIco(images);
}

int RunTes2ico(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               iconfile::FileOps& fileOps) {
  imageio::Console console("tes2ico", kUsage, out, err);
  const auto parsed = ParseArguments(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) return console.usageError(*problem);
  // This refers into parsed, which therefore has to live until the end of the run.
  const Options& options = std::get<Options>(parsed);
  if (options.help) return console.show(kHelp);
  if (options.version) return console.showVersion(TESSERAK_VERSION);

  int code = 0;
  // When no bytes come back, readInput has put the exit code to return into code.
  const auto bytes = console.readInput(options.input, iconfile::kMaxIconFileSize, code);
  if (!bytes) return code;
  const iconfile::ParseResult icon = iconfile::Parse(*bytes);
  if (!icon.ok()) {
    return console.fail(imageio::kExitDamaged, options.input + " " + std::string(iconfile::ParseProblemText(icon.error)));
  }
  const imageio::OutputName output = imageio::ChooseOutputName(options.output, options.input, kExtension);
  const auto file = EncodeIcon(icon.image, options.areaWidth, options.areaHeight, options.sizes);
  if (!file) return console.fail(imageio::kExitCannotWrite, "cannot write " + output.name + ": libpng failed");
  return console.writeOutput(output, options.input, *file, fileOps, options.force);
}

}  // namespace tesserak::tes2ico
