#include "tes2ico/tes2ico.h"

#include <algorithm>
#include <ostream>

#include "converter/ico_decoder.h"
#include "imageio/ico_encoder.h"
#include "imageio/tool_io.h"

#ifndef TESSERAK_VERSION
#define TESSERAK_VERSION "unknown"
#endif

namespace tesserak::tes2ico {
namespace {

constexpr std::string_view kUsage = "tes2ico ICON.TES [OUT.ico] [--area WxH] [--force]";
constexpr std::string_view kExtension = ".ico";

const char* const kHelp[] = {
    "Usage: tes2ico ICON.TES [OUT.ico] [--area WxH] [--force]",
    "Writes a Tesserak icon file as a 16-colour Windows icon file; the icon's back",
    "colour is transparent.",
    "",
    "  OUT.ico          the icon file to write; default: ICON with the extension .ico,",
    "                   which must not exist yet",
    "  --area WxH       only the top-left W x H cells, each from 1 to 40 (default 40x40)",
    "  -f, --force      replace the file of the default name if there is one",
    "  --help           show this text",
    "  --version        show the version",
    "",
    "Exit codes: 0 written, 1 the icon file cannot be opened, 2 it is not a Tesserak",
    "icon file or is damaged, 3 the Windows icon file cannot be written or the file",
    "of the default name exists, 4 wrong command line.",
};

enum OptionCode { kArea = 256, kHelpOption, kVersion };

const struct option kLongOptions[] = {
    {"area", required_argument, nullptr, kArea},
    imageio::kForceOption,
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args) {
  const imageio::CommandLine line = imageio::ParseCommandLine(args, "f", kLongOptions);
  if (!line.problem.empty()) return line.problem;
  Options options;
  for (const auto& [code, value] : line.options) {
    if (code == kArea) {
      const auto area = imageio::ParseArea(value);
      if (!area) return "the area must be WxH with W and H from 1 to 40, not '" + value + "'";
      options.areaWidth = area->first;
      options.areaHeight = area->second;
    } else if (code == 'f') {
      options.force = true;
    } else if (code == kHelpOption) {
      options.help = true;
    } else if (code == kVersion) {
      options.version = true;
    }
  }
  if (options.help || options.version) return options;
  const std::string problem =
      imageio::TakeFileNames(line.names, "icon file", "Windows icon file", options.input, options.output);
  if (!problem.empty()) return problem;
  return options;
}

std::string DefaultOutputName(const std::string& input) { return imageio::ChooseOutputName("", input, kExtension).name; }

int PaletteIndexOf(int colour) {
  const auto& map = converter::kDirectMapA;
  return static_cast<int>(std::find(map.begin(), map.end(), colour) - map.begin());
}

std::vector<std::uint8_t> EncodeIcon(const iconfile::IconImage& icon, int areaWidth, int areaHeight) {
  imageio::Ico4Image image;
  image.width = areaWidth;
  image.height = areaHeight;
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    const converter::PaletteRgb& entry = converter::kReferencePalette1[i];
    image.palette[i] = {entry.red, entry.green, entry.blue};
  }
  for (int y = 0; y < areaHeight; ++y) {
    for (int x = 0; x < areaWidth; ++x) {
      const int colour = icon.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
      image.index.push_back(static_cast<std::uint8_t>(PaletteIndexOf(colour)));
      image.transparent.push_back(colour == icon.backColour);
    }
  }
  return imageio::EncodeIco4(image);
}

int RunTes2ico(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               iconfile::FileOps& fileOps) {
  imageio::Console console("tes2ico", kUsage, out, err);
  const auto parsed = ParseArguments(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) return console.usageError(*problem);
  const Options& options = std::get<Options>(parsed);
  if (options.help) return console.show(kHelp);
  if (options.version) return console.showVersion(TESSERAK_VERSION);

  int code = 0;
  const auto bytes = console.readInput(options.input, iconfile::kMaxIconFileSize, code);
  if (!bytes) return code;
  const iconfile::ParseResult icon = iconfile::Parse(*bytes);
  if (!icon.ok()) {
    return console.fail(imageio::kExitDamaged, options.input + " " + std::string(iconfile::ParseProblemText(icon.error)));
  }
  return console.writeOutput(imageio::ChooseOutputName(options.output, options.input, kExtension), options.input,
                             EncodeIcon(icon.image, options.areaWidth, options.areaHeight), fileOps, options.force);
}

}  // namespace tesserak::tes2ico
