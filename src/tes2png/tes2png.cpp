/*
 * Turns a command line and an icon into PNG bytes. ParseArguments fills the settings or stops at
 * the first problem; RunTes2png hands the outcome to cli::RunTool with a callback that reads one
 * icon, renders it and encodes it. SizeOfPicture fixes the pixel size, for which PixelColours
 * samples one colour number per pixel. Both renderers build on that result, so they agree on size
 * and content: RenderIndexed feeds the encoder, RenderIcon yields the same picture as plain RGB or
 * RGBA.
 */
#include "tes2png/tes2png.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>

#include "cli/command_line.h"
#include "cli/inputs.h"
#include "palette/palette.h"

namespace tesserak::tes2png {
namespace {

constexpr std::string_view kUsage = "tes2png [OPTION]... ICON.TES [OUT.png], or tes2png [OPTION]... ICON.TES...";

// The limits 64, 4096 and 40 are spelled out here as text, so a change to kMaxScale, kMaxSize or
// kIconSide has to be repeated by hand.
const char* const kHelp[] = {
    "Usage: tes2png [OPTION]... ICON.TES [OUT.png]",
    "  or:  tes2png [OPTION]... ICON.TES... [-o DIR]",
    "Writes Tesserak icon files as PNG images in the editor's colours.",
    "",
    "  ICON.TES            the icon file; - reads it from standard input",
    "  OUT.png             the image to write, - for standard output; default: ICON",
    "                      with the extension .png, which must not exist yet, or",
    "                      standard output when ICON is -",
    "  ICON.TES...         several icon files (a second name that ends in .TES is",
    "                      one too), each written to its default name",
    "  -o, --output-dir DIR  write the images into the folder DIR, which must exist",
    "      --scale N       draw each cell as N x N pixels, N from 1 to 64 (default 1)",
    "  -s, --size N        the largest image that fits in N x N pixels, N from 1 to",
    "                      4096, with the back colour transparent (for thumbnails)",
    "      --transparent   make the icon's back colour fully transparent",
    "      --area WxH      only the top-left W x H cells, each from 1 to 40 (default",
    "                      40x40)",
    "  -f, --force         replace files of the default name",
    "  -q, --quiet         nothing is printed on success anyway; taken for scripts",
    "  -h, --help          show this text",
    "  -V, --version       show the version",
    "",
    "Exit codes: 0 written, 1 an icon file cannot be opened, 2 it is not an icon",
    "file or is damaged, 3 an image cannot be written, would be the icon file itself",
    "or the file of the default name exists, 4 wrong command line. Of several files,",
    "each failure is one line, the others are written, and the exit code is the",
    "highest met.",
};

// Codes without a short letter start at 256, above any single-byte character, so they cannot clash
// with a letter such as 's'.
enum OptionCode { kScale = 256, kSize = 's', kTransparent = 257, kArea = 258 };

const cli::OptionSpec kOptions[] = {
    {"scale", 0, "a number", kScale},
    {"size", 's', "a number", kSize},
    {"transparent", 0, nullptr, kTransparent},
    {"area", 0, "a size such as 32x32", kArea},
};

const cli::Naming kNaming = {{".TES"}, ".png", "icon file", "image", "it is the icon file itself"};
const cli::Tool kTool = {"tes2png", kUsage, kHelp, kNaming};

// For each pixel along a side, the cell under its centre.
std::vector<int> CellsAlong(int pixels, int cells) {
  std::vector<int> cell(static_cast<std::size_t>(pixels));
  for (int i = 0; i < pixels; ++i) {
    // The centre of pixel i lies at (i + 1/2) / pixels of the side; doubling both parts keeps that
    // in whole numbers. With 40 cells on 16 pixels, pixel 0 gives 40 / 32 = 1 and pixel 15 gives
    // 1240 / 32 = 38. As 2i + 1 stays below 2 * pixels, the result stays below cells.
    cell[static_cast<std::size_t>(i)] =
        static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * cells / (2 * static_cast<std::int64_t>(pixels)));
  }
  return cell;
}

// The colour number of every pixel, rows top first.
std::vector<std::uint8_t> PixelColours(const iconfile::IconImage& icon, const RenderSettings& settings,
                                       PictureSize& size) {
  size = SizeOfPicture(settings);
  const std::vector<int> columns = CellsAlong(size.width, settings.areaWidth);
  const std::vector<int> rows = CellsAlong(size.height, settings.areaHeight);
  std::vector<std::uint8_t> colours;
  colours.reserve(static_cast<std::size_t>(size.width) * size.height);
  for (const int y : rows) {
    for (const int x : columns) {
      // The cells are indexed column first while the output runs row by row, hence y in the outer
      // loop but x as the first index.
      colours.push_back(static_cast<std::uint8_t>(icon.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]));
    }
  }
  return colours;
}

}  // namespace

// Options are applied in the order line.options holds them, so of a repeated one the last counts.
// Help or version returns before the names are looked at and so needs no icon file, but a bad
// option value is reported even beside them.
std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args) {
  const cli::CommandLine line = cli::ParseToolCommandLine(args, kOptions);
  if (!line.problem.empty()) return line.problem;
  Options options;
  bool scaleGiven = false;
  for (const auto& [code, value] : line.options) {
    if (code == kScale || code == kSize) {
      const bool scale = code == kScale;
      const int last = scale ? kMaxScale : kMaxSize;
      const auto number = cli::ParseNumber(value, 1, last);
      if (!number) {
        return std::string("the ") + (scale ? "scale" : "size") + " must be a whole number from 1 to " +
               std::to_string(last) + ", not '" + value + "'";
      }
      if (scale) {
        options.render.scale = *number;
        scaleGiven = true;
      } else {
        options.render.size = *number;
        // A size implies the transparent back colour, whether or not --transparent is given too.
        options.render.transparent = true;
      }
    } else if (code == kArea) {
      const auto area = cli::ParseArea(value);
      if (!area) return "the area must be WxH with W and H from 1 to 40, not '" + value + "'";
      options.render.areaWidth = area->first;
      options.render.areaHeight = area->second;
    } else if (code == kTransparent) {
      options.render.transparent = true;
    } else {
      cli::TakeCommonOption(code, value, options);
    }
  }
  if (options.help || options.version) return options;
  // A size of 0 can only mean not given, as ParseNumber is asked for at least 1; the scale needs
  // its own flag because an explicit --scale 1 equals the default.
  if (scaleGiven && options.render.size != 0) return std::string("--scale and --size cannot be used together");
  if (std::string problem = cli::TakeNames(line.names, kNaming, options); !problem.empty()) return problem;
  return options;
}

std::string DefaultOutputName(const std::string& input) { return cli::WithExtension(input, kNaming.outputExtension); }

PictureSize SizeOfPicture(const RenderSettings& settings) {
  const int width = settings.areaWidth, height = settings.areaHeight;
  if (settings.size == 0) return {width * settings.scale, height * settings.scale};
  const int side = std::max(width, height);
  // For a 40x20 area, size 100 gives the whole scale 100 / 40 = 2 and so 80x40, not the full 100.
  if (settings.size >= side) {
    const int scale = settings.size / side;
    return {width * scale, height * scale};
  }
  // Size 16 shrinks 40x20 to 16x8. A 40x1 area would come to 1 * 16 / 40 = 0 rows, so neither side
  // may fall below 1.
  return {std::max(1, width * settings.size / side), std::max(1, height * settings.size / side)};
}

imageio::RgbImage RenderIcon(const iconfile::IconImage& icon, const RenderSettings& settings) {
  PictureSize size;
  const std::vector<std::uint8_t> colours = PixelColours(icon, settings, size);
  imageio::RgbImage image;
  image.width = size.width;
  image.height = size.height;
  image.channels = settings.transparent ? 4 : 3;
  image.pixels.reserve(colours.size() * static_cast<std::size_t>(image.channels));
  for (const std::uint8_t colour : colours) {
    const palette::Rgb rgb = palette::StandardColour(colour);
    image.pixels.insert(image.pixels.end(), {rgb.r, rgb.g, rgb.b});
    if (settings.transparent) image.pixels.push_back(colour == icon.backColour ? 0 : 255);
  }
  return image;
}

imageio::IndexedImage RenderIndexed(const iconfile::IconImage& icon, const RenderSettings& settings) {
  PictureSize size;
  imageio::IndexedImage image;
  // PixelColours also sets size, so it has to run before the width and height are copied.
  image.indices = PixelColours(icon, settings, size);
  image.width = size.width;
  image.height = size.height;
  // The palette follows the colour numbers, so a cell's number serves as its index unchanged.
  for (int colour = 0; colour < palette::kColours; ++colour) {
    image.palette.push_back(palette::StandardColour(colour));
  }
  if (settings.transparent) {
    // Entries after the back colour's are left out: they are opaque.
    image.alpha.assign(static_cast<std::size_t>(icon.backColour) + 1, 255);
    // For back colour 7 the list has 8 entries: seven of 255, then this 0.
    image.alpha.back() = 0;
  }
  return image;
}

// The parse result holds either the settings or the problem, so one of the two pointers passed to
// RunTool is null. The callback reads through options, so it may run only after a successful
// parse, and parsed has to outlive the run.
int RunTes2png(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               fileio::FileOps& fileOps, int standardInput) {
  const auto parsed = ParseArguments(args);
  const Options* options = std::get_if<Options>(&parsed);
  return cli::RunTool(kTool, std::get_if<std::string>(&parsed), options, out, err, fileOps, standardInput,
                      [&](const cli::Job& job, cli::ReportConsole& console) -> std::optional<std::vector<std::uint8_t>> {
                        const auto icon = cli::ReadIconInput(console, job.input, standardInput);
                        if (!icon) return std::nullopt;
                        auto png = imageio::EncodePng(RenderIndexed(*icon, options->render));
                        // The failure has to be reported here, because the empty result returned
                        // below carries no reason.
                        if (!png) {
                          const std::string& name = job.output.name;
                          console.fail(cli::kExitCannotWrite, "cannot write " +
                                                                  (name == cli::kStandardStream ? "to standard output" : name) +
                                                                  ": the PNG encoder failed");
                        }
                        return png;
                      });
}

}  // namespace tesserak::tes2png
