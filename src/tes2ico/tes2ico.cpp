/*
 * Reads the command line, then turns each icon file into the bytes of a Windows icon file.
 * RunTes2ico hands the parsed options or the problem text to cli::RunTool, together with a
 * function that makes one output from one job. That function reads the icon and calls EncodeIcon,
 * which builds the 16-colour image itself and takes the 32-bit ones from AreaPicture and
 * SizedPicture. The options are settled before the first job and are the same for all of them.
 */
#include "tes2ico/tes2ico.h"

#include <algorithm>
#include <ostream>

#include "cli/command_line.h"
#include "cli/inputs.h"
#include "imageio/ico_encoder.h"
#include "palette/windows_palette.h"
#include "tes2ico/sized_images.h"

namespace tesserak::tes2ico {
namespace {

constexpr std::string_view kUsage = "tes2ico [OPTION]... ICON.TES [OUT.ico], or tes2ico [OPTION]... ICON.TES...";

// The limits and defaults told here are set in code elsewhere, such as the largest side in
// ParseSizes, so a change there needs one here too.
const char* const kHelp[] = {
    "Usage: tes2ico [OPTION]... ICON.TES [OUT.ico]",
    "  or:  tes2ico [OPTION]... ICON.TES... [-o DIR]",
    "Writes Tesserak icon files as Windows icon files: first a 16-colour image of",
    "the icon's cells, as ico2tes and older programs read it, then 32-bit images",
    "with alpha of 16, 24, 32, 48 and 256 pixels (the 256 one PNG-compressed) in the",
    "editor's colours. Each holds the icon at the largest whole scale that fits,",
    "centred; the 16, 24 and 32 ones hold it reduced. The icon's back colour is",
    "transparent in every image.",
    "",
    "  ICON.TES            the icon file; - reads it from standard input",
    "  OUT.ico             the Windows icon file to write, - for standard output;",
    "                      default: ICON with the extension .ico, which must not",
    "                      exist yet, or standard output when ICON is -",
    "  ICON.TES...         several icon files (a second name that ends in .TES is",
    "                      one too), each written to its default name",
    "  -o, --output-dir DIR  write the Windows icon files into the folder DIR, which",
    "                      must exist",
    "      --area WxH      only the top-left W x H cells, each from 1 to 40 (default",
    "                      40x40), in every image",
    "      --sizes LIST    the sizes of the 32-bit images instead, each from 1 to",
    "                      256, e.g. 16,32,256; the 16-colour image still comes first",
    "      --classic       the 16-colour image alone",
    "  -f, --force         replace files of the default name",
    "  -q, --quiet         nothing is printed on success anyway; taken for scripts",
    "  -h, --help          show this text",
    "  -V, --version       show the version",
    "",
    "Exit codes: 0 written, 1 an icon file cannot be opened, 2 it is not a Tesserak",
    "icon file or is damaged (also when larger than 1 MiB), 3 a Windows icon file",
    "cannot be written, would be the icon file itself or the file of the default",
    "name exists, 4 wrong command line. Of several files, each failure is one line,",
    "the others are written, and the exit code is the highest met.",
};

// Starting at 256 keeps these codes clear of any one-byte character, such as a letter used as an
// option's code.
enum OptionCode { kArea = 256, kSizes, kClassic };

const cli::OptionSpec kOptions[] = {
    {"area", 0, "a size such as 32x32", kArea},
    {"sizes", 0, "a list such as 16,32,256", kSizes},
    {"classic", 0, nullptr, kClassic},
};

// Shared by the name handling in ParseArguments, by DefaultOutputName and by kTool, so the
// extensions are set in one place.
const cli::Naming kNaming = {{".TES"}, ".ico", "icon file", "Windows icon file", "it is the icon file itself"};
const cli::Tool kTool = {"tes2ico", kUsage, kHelp, kNaming};

// "16,32,256": sides from 1 to 256, ascending with each once.
std::optional<std::vector<int>> ParseSizes(std::string_view text) {
  std::vector<int> sizes;
  for (std::size_t start = 0;;) {
    // With no comma left, find gives npos, which min turns into the text's length, and that ends
    // the loop below. For "16,32" the ends are 2 and then 5. After a trailing comma, start equals
    // the length, which substr still accepts, and ParseNumber is given an empty text.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto side = cli::ParseNumber(text.substr(start, comma - start), 1, kPngSide);
    if (!side) return std::nullopt;
    sizes.push_back(*side);
    if (comma == text.size()) break;
    start = comma + 1;
  }
  // unique drops only equal neighbours, so the sort must come first: 32,16,32 becomes 16,32,32 and
  // then 16,32.
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

}  // namespace

std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args) {
  const cli::CommandLine line = cli::ParseToolCommandLine(args, kOptions);
  if (!line.problem.empty()) return line.problem;
  Options options;
  // Noted in the loop and judged after it, so that --classic and --sizes conflict in either order.
  bool sizesGiven = false, classic = false;
  for (const auto& [code, value] : line.options) {
    if (code == kArea) {
      const auto area = cli::ParseArea(value);
      if (!area) return "the area must be WxH with W and H from 1 to 40, not '" + value + "'";
      options.areaWidth = area->first;
      options.areaHeight = area->second;
    } else if (code == kSizes) {
      auto sizes = ParseSizes(value);
      if (!sizes) return "the sizes must be a list such as 16,32,256 of sides from 1 to 256, not '" + value + "'";
      // A repeated --sizes replaces the earlier list; the two are not joined.
      options.sizes = std::move(*sizes);
      sizesGiven = true;
    } else if (code == kClassic) {
      classic = true;
    } else {
      cli::TakeCommonOption(code, value, options);
    }
  }
  // Help and version return before the names are looked at, so they need no input file. A bad
  // value for --area or --sizes has already been reported by then.
  if (options.help || options.version) return options;
  if (classic && sizesGiven) return "--classic writes the 16-colour image alone: leave out --sizes";
  // With no sizes, EncodeIcon adds nothing after the 16-colour image.
  if (classic) options.sizes.clear();
  if (std::string problem = cli::TakeNames(line.names, kNaming, options); !problem.empty()) return problem;
  return options;
}

std::string DefaultOutputName(const std::string& input) { return cli::WithExtension(input, kNaming.outputExtension); }

// The reverse of the map, whose positions are palette indexes and whose entries are the editor's
// colours. If a colour stood there twice, the first position would be taken; for a colour not in
// it the result is the map's size, one past the last index.
int PaletteIndexOf(int colour) {
  const auto& map = palette::kDirectMapA;
  return static_cast<int>(std::find(map.begin(), map.end(), colour) - map.begin());
}

std::optional<std::vector<std::uint8_t>> EncodeIcon(const iconfile::IconImage& icon, int areaWidth, int areaHeight,
                                                    const std::vector<int>& sizes) {
  imageio::Ico4Image classic;
  classic.width = areaWidth;
  classic.height = areaHeight;
  for (std::size_t i = 0; i < classic.palette.size(); ++i) {
    const palette::Rgb& entry = palette::kReferencePalette1[i];
    classic.palette[i] = {entry.r, entry.g, entry.b};
  }
  // Both lists grow in step, row by row from the top, so that entry y * areaWidth + x of each
  // belongs to the same cell. A cell of the back colour still gets its palette index; its
  // transparency is recorded apart from it.
  for (int y = 0; y < areaHeight; ++y) {
    for (int x = 0; x < areaWidth; ++x) {
      const int colour = icon.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
      classic.index.push_back(static_cast<std::uint8_t>(PaletteIndexOf(colour)));
      classic.transparent.push_back(colour == icon.backColour);
    }
  }
  // The 16-colour image has to stay first, where older programs look for it; the others follow in
  // the ascending order ParseSizes leaves.
  std::vector<imageio::IcoImage> images = {classic};
  const imageio::Picture area = AreaPicture(icon, areaWidth, areaHeight);
  // The area is drawn once and each size is made from that drawing, not from another size, so no
  // reduction builds on an earlier one. The flag is set for the 256 side alone, the one stored
  // PNG-compressed.
  for (const int side : sizes) images.push_back(imageio::Ico32Image{SizedPicture(area, side), side == kPngSide});
  return imageio::EncodeIco(images);
}

int RunTes2ico(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               fileio::FileOps& fileOps, int standardInput) {
  const auto parsed = ParseArguments(args);
  // Just one of the two get_if calls gives a pointer, the other null. Both point into parsed,
  // which must therefore outlive the RunTool call. The function below reads options without a
  // check, so it may run only when parsing succeeded.
  const Options* options = std::get_if<Options>(&parsed);
  return cli::RunTool(kTool, std::get_if<std::string>(&parsed), options, out, err, fileOps, standardInput,
                      [&](const cli::Job& job, cli::ReportConsole& console) -> std::optional<std::vector<std::uint8_t>> {
                        const auto icon = cli::ReadIconInput(console, job.input, standardInput);
                        // No message is added here: ReadIconInput was given the console itself,
                        // while EncodeIcon has none, so its failure is reported below.
                        if (!icon) return std::nullopt;
                        auto file = EncodeIcon(*icon, options->areaWidth, options->areaHeight, options->sizes);
                        if (!file) console.fail(cli::kExitCannotWrite, "cannot write " + job.output.name + ": libpng failed");
                        return file;
                      });
}

}  // namespace tesserak::tes2ico
