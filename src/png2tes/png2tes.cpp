/*
 * Converts PNG images and images of Windows icon files into icon files from the command line.
 * RunPng2tes parses the arguments and gives cli::RunTool a callback that does one input:
 * ChoosePicture settles the image and its size from the headers, DecodeCells decodes it down to
 * cells, and IconOfCells picks the colours. The helpers return either their result or an exit code
 * whose message the console already has, so a caller that meets a code just stops. ConvertPicture
 * does the last steps for a picture already in memory.
 */
#include "png2tes/png2tes.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <variant>

#include "cli/command_line.h"
#include "cli/inputs.h"
#include "imageio/png_reader.h"
#include "imageio/resample.h"
#include "png2tes/cells.h"
#include "png2tes/recoloured_rows.h"

namespace tesserak::png2tes {
namespace {

using imageio::Failure;
using cli::ReportConsole;

constexpr int kSide = iconfile::kIconSide;
constexpr std::string_view kUsage = "png2tes [OPTION]... IN [OUT.TES], or png2tes [OPTION]... IN...";

// The limits and exit codes stand here as plain text, so a change to the constants has to be
// repeated by hand.
const char* const kHelp[] = {
    "Usage: png2tes [OPTION]... IN [OUT.TES]",
    "  or:  png2tes [OPTION]... IN... [-o DIR]",
    "Writes PNG images, or images of Windows icon files, as Tesserak icon files.",
    "",
    "  IN              a PNG image or a Windows icon file (.ico); - reads it from",
    "                  standard input",
    "  OUT.TES         the icon file to write, - for standard output; default: IN",
    "                  with the extension .TES, which must not exist yet, or",
    "                  standard output when IN is -",
    "  IN...           several pictures (a second name that ends in .png or .ico is",
    "                  one too), each written to its default name",
    "  -o, --output-dir DIR  write the icon files into the folder DIR, which must",
    "                  exist",
    "      --index N   the image of an icon file, from 1; default: the largest of at",
    "                  most 40 x 40, the deepest of those",
    "      --back C    the back colour, 0 to 15; default: 7, or the lowest colour the",
    "                  picture does not use when it uses 7",
    "      --scale N   N x N pixels are one cell, N from 1 to 64 (undoes tes2png",
    "                  --scale)",
    "      --fit       reduce a picture larger than 40 x 40 to fit, keeping its shape",
    "      --dither    error diffusion instead of the nearest colour",
    "  -f, --force     replace files of the default name",
    "  -q, --quiet     nothing is printed on success anyway; taken for scripts",
    "  -h, --help      show this text",
    "  -V, --version   show the version",
    "",
    "Exit codes: 0 written, 1 an input cannot be opened, 2 it is not a PNG image or",
    "an icon file, is damaged or holds an image of a kind not read, 3 an icon file",
    "cannot be written or the file of the default name exists, 4 wrong command line,",
    "5 the picture is too large, not a multiple of --scale, or the icon file has no",
    "such image. Of several files, each failure is one line, the others are written,",
    "and the exit code is the highest met.",
};

// Numbered from 256, above any single-byte character, so that no code here equals a letter.
// ParseArguments passes codes it has no case for to TakeCommonOption.
enum OptionCode { kIndex = 256, kBack, kScale, kFit, kDither };

const cli::OptionSpec kOptions[] = {
    {"index", 0, "a number", kIndex},
    {"back", 0, "a colour number", kBack},
    {"scale", 0, "a number", kScale},
    {"fit", 0, nullptr, kFit},
    {"dither", 0, nullptr, kDither},
};

// Used both to sort the names on the command line and to form the default output name, so the two
// agree on the extension.
const cli::Naming kNaming = {{".png", ".ico"}, ".TES", "input file", "icon file", "it is the input file"};
const cli::Tool kTool = {"png2tes", kUsage, kHelp, kNaming};

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// Only a picture that is too large counts as refused; any other kind of failure is reported as a
// damaged input.
int ExitCodeOf(const Failure& failure) {
  return failure.kind == Failure::Kind::kTooLarge ? cli::kExitRefused : cli::kExitDamaged;
}

}  // namespace

// Returns the options, or the text of the first problem met. Options are applied in the order
// given, so a repeated --index, --back or --scale keeps its last value.
std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args) {
  const cli::CommandLine line = cli::ParseToolCommandLine(args, kOptions);
  if (!line.problem.empty()) return line.problem;
  Options options;
  for (const auto& [code, value] : line.options) {
    switch (code) {
      case kIndex: {
        // Starting at 1 leaves 0 to mean that no image was named, which is how ChooseImage reads
        // it.
        const auto index = cli::ParseNumber(value, 1, 65535);
        if (!index) return "the image index must be a whole number from 1 to 65535, not '" + value + "'";
        options.index = *index;
        break;
      }
      case kBack: {
        const auto back = cli::ParseNumber(value, 0, 15);
        if (!back) return "the back colour must be a colour number from 0 to 15, not '" + value + "'";
        options.back = *back;
        break;
      }
      case kScale: {
        // Never 0, as the sizes are later divided by the scale and tested for a remainder.
        const auto scale = cli::ParseNumber(value, 1, kMaxScale);
        if (!scale) return "the scale must be a whole number from 1 to 64, not '" + value + "'";
        options.scale = *scale;
        break;
      }
      case kFit: options.fit = true; break;
      case kDither: options.dither = true; break;
      default: cli::TakeCommonOption(code, value, options); break;
    }
  }
  // Returns before the names are looked at, so --help and --version need no input file. A bad
  // option value is still reported first.
  if (options.help || options.version) return options;
  if (std::string problem = cli::TakeNames(line.names, kNaming, options); !problem.empty()) return problem;
  return options;
}

std::string DefaultOutputName(const std::string& input) { return cli::WithExtension(input, kNaming.outputExtension); }

// Picks the largest image that fits the cells at this scale, the deeper one at equal area and the
// earlier one if depth is equal too. Of 16 x 16, 32 x 32 in 4 bits, 32 x 32 in 8 bits and 48 x 48,
// scale 1 gives the 8-bit one and scale 2, with its limit of 80, the 48 x 48. The result points
// into entries and is null when nothing suits.
const imageio::IcoEntry* ChooseEntry(const std::vector<imageio::IcoEntry>& entries, int scale, bool fit) {
  const auto area = [](const imageio::IcoEntry& e) { return static_cast<long long>(e.width) * e.height; };
  const imageio::IcoEntry* largestFitting = nullptr;
  const imageio::IcoEntry* smallest = nullptr;
  for (const imageio::IcoEntry& entry : entries) {
    // An image with a problem is passed over for both choices, so one bad image does not spoil a
    // file that holds a usable one.
    if (entry.problem) continue;
    const bool fits = entry.width <= kSide * scale && entry.height <= kSide * scale;
    if (fits && (!largestFitting || area(entry) > area(*largestFitting) ||
                 (area(entry) == area(*largestFitting) && entry.bitsPerPixel > largestFitting->bitsPerPixel))) {
      largestFitting = &entry;
    }
    if (!smallest || area(entry) < area(*smallest) ||
        (area(entry) == area(*smallest) && entry.bitsPerPixel > smallest->bitsPerPixel)) {
      smallest = &entry;
    }
  }
  if (largestFitting) return largestFitting;
  // With nothing that fits, --fit starts from the smallest image, which needs the least reduction.
  return fit ? smallest : nullptr;
}

// Expects both sides to be multiples of the scale, which RefuseSize checks; a remainder would be
// dropped. 160 x 80 at scale 2 is 80 x 40 cells, which FitWithin then gets with the limit of 40.
std::pair<int, int> CellSize(int width, int height, int scale) {
  const int columns = width / scale;
  const int rows = height / scale;
  return imageio::FitWithin(columns, rows, kSide);
}

// Recovers an icon that lies in the middle of a larger picture with a clear margin. Nothing is
// returned when the picture is too large or small enough already, or when anything shows in the
// margin.
std::optional<imageio::Picture> CentredIcon(const imageio::Picture& picture) {
  if (picture.width > kMaxCentredSide || picture.height > kMaxCentredSide) return std::nullopt;
  if (picture.width <= kSide && picture.height <= kSide) return std::nullopt;
  // The largest multiple of 40 within the shorter side: 48 gives 40 with margins of 4, and 256
  // gives 6 * 40 = 240 with margins of 8. A side under 40 gives 0, which means there is no such
  // square.
  const int side = std::min(picture.width, picture.height) / kSide * kSide;
  if (side == 0) return std::nullopt;
  // An odd margin is rounded down at the left and top: 47 leaves 3 pixels before the square and 4
  // after it.
  const int left = (picture.width - side) / 2, top = (picture.height - side) / 2;
  imageio::Picture square;
  square.width = side;
  square.height = side;
  square.rgba.reserve(static_cast<std::size_t>(side) * side * 4);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      if (x >= left && x < left + side && y >= top && y < top + side) {
        // Pixels are met row by row, so appending them leaves the square in the row order a
        // Picture has.
        square.rgba.insert(square.rgba.end(), p, p + 4);
      } else if (p[3] != 0) {
        // The margin must be wholly transparent. This is stricter than kOpaqueAlpha: alpha 1
        // outside the square is enough to refuse, as cutting it off would lose part of the
        // picture.
        return std::nullopt;
      }
    }
  }
  return square;
}

// Expects a picture already reduced to cells, since PlaceCells cuts off what lies beyond the icon.
// The grid comes first because the default back colour depends on which colours it uses.
Icon IconOfCells(const imageio::Picture& cells, const Options& options) {
  const ColourGrid grid = options.dither ? DitheredColours(cells) : NearestColours(cells);
  Icon icon;
  // Tests whether --back was given, not its value, so that colour 0 can be asked for.
  icon.backColour = options.back ? *options.back : DefaultBackColour(grid);
  icon.cells = PlaceCells(grid, icon.backColour);
  return icon;
}

namespace {

// The picture at its size in cells: itself at one pixel a cell, else reduced.
imageio::Picture CellPicture(imageio::Picture picture, int scale) {
  const auto [columns, rows] = CellSize(picture.width, picture.height, scale);
  // Handed back untouched at one pixel a cell, which keeps its exact colours; resampling could mix
  // neighbours.
  if (columns == picture.width && rows == picture.height) return picture;
  return imageio::Resample(picture, columns, rows);
}

}  // namespace

// Makes none of the size checks of the command line and does not look for a centred icon: a larger
// picture is reduced even without --fit. The scale must be at least 1.
Icon ConvertPicture(const imageio::Picture& picture, const Options& options) {
  return IconOfCells(CellPicture(picture, options.scale), options);
}

namespace {

// The image of an icon file to convert: the one --index names, else the one
// chosen for the size; or the exit code, after its message.
std::variant<const imageio::IcoEntry*, int> ChooseImage(imageio::Source& source,
                                                        const std::vector<imageio::IcoEntry>& entries,
                                                        const Options& options, const std::string& input,
                                                        ReportConsole& console) {
  if (options.index > 0) {
    // Checked before the list is indexed. The number counts from 1, so 3 of 3 images is the last
    // and 4 is refused.
    if (static_cast<std::size_t>(options.index) > entries.size()) {
      return console.fail(cli::kExitRefused, input + " holds " + std::to_string(entries.size()) +
                                                     (entries.size() == 1 ? " image" : " images") +
                                                     ": there is no image " + std::to_string(options.index));
    }
    const imageio::IcoEntry* entry = &entries[static_cast<std::size_t>(options.index) - 1];
    // An image asked for by number is never replaced by another: its own problem is reported.
    if (entry->problem) return console.fail(ExitCodeOf(*entry->problem), input + " " + entry->problem->reason);
    return entry;
  }
  // Without --fit this finds nothing above 40 x 40 at scale 1, so a larger image that may be a
  // centred icon gets through only when --index names it.
  if (const imageio::IcoEntry* entry = ChooseEntry(entries, options.scale, options.fit)) return entry;
  // Asked again as if --fit were given, to learn whether the file holds an image without a problem
  // at all. Nothing means that all have one, and the first speaks for the file.
  const imageio::IcoEntry* any = ChooseEntry(entries, options.scale, true);
  if (!any) {
    const Failure& first = *entries.front().problem;  // every image has a problem
    return console.fail(ExitCodeOf(first), input + " " + first.reason);
  }
  // --fit would take the smallest: it is suggested only when that one can be read.
  if (const auto refused = imageio::IcoEntryRefusal(source, *any)) return console.fail(ExitCodeOf(*refused), input + " " + refused->reason);
  // Reached only without --fit, as the first search would otherwise have returned the smallest.
  // With 48 x 48 and 64 x 64 at scale 1, the message names 40 x 40 as the limit and 48 x 48 as the
  // smallest.
  return console.fail(cli::kExitRefused,
                      input + " holds no image of at most " + SizeText(kSide * options.scale, kSide * options.scale) +
                          " pixels (the smallest is " + SizeText(any->width, any->height) +
                          "); use --fit to reduce one, --index to choose it");
}

// A picture larger than the cells at the scale, without --fit, is refused
// unless it is small enough to be tes2ico's centred icon, which only its
// pixels tell.
bool MayBeCentredIcon(int width, int height, const Options& options) {
  // Any other scale, or --fit, already says how the picture is to become cells, so no centred icon
  // is looked for.
  return options.scale == 1 && !options.fit && width <= kMaxCentredSide && height <= kMaxCentredSide;
}

// Shared by the check on the header and the one after decoding, so both give the same message. For
// 96 x 96 at --scale 2 it adds that this is 48 x 48 cells; at scale 1 the pixels are the cells.
int RefuseLarger(int width, int height, const Options& options, const std::string& picture, ReportConsole& console) {
  const int columns = width / options.scale, rows = height / options.scale;
  const std::string cells = options.scale > 1 ? " (" + SizeText(columns, rows) + " cells at --scale " +
                                                    std::to_string(options.scale) + ")"
                                              : "";
  return console.fail(cli::kExitRefused, picture + " is " + SizeText(width, height) + " pixels" + cells +
                                                 ", larger than the 40 x 40 cells of an icon; use --fit to reduce it");
}

// The exit code, after its message, when a picture of this size is not
// converted. limit: what the decoder would refuse it for whatever the
// options, told before --fit is suggested, so that the suggestion holds;
// file names the file in that message.
std::optional<int> RefuseSize(int width, int height, const Options& options, const std::string& picture,
                              const std::optional<Failure>& limit, const std::string& file, ReportConsole& console) {
  // The limit on the sides comes first because no option changes it.
  if (width > imageio::kMaxSide || height > imageio::kMaxSide) {
    return console.fail(cli::kExitRefused, picture + " is " + SizeText(width, height) + " pixels, more than the " +
                                                   SizeText(imageio::kMaxSide, imageio::kMaxSide) + " read");
  }
  // Has to come before the divisions below, which would drop a remainder: 81 pixels at scale 2
  // would pass as 40 cells.
  if (width % options.scale != 0 || height % options.scale != 0) {
    return console.fail(cli::kExitRefused, picture + " is " + SizeText(width, height) +
                                                   " pixels, not a multiple of --scale " + std::to_string(options.scale));
  }
  if (limit) return console.fail(ExitCodeOf(*limit), file + " " + limit->reason);
  const int columns = width / options.scale, rows = height / options.scale;
  // At scale 1 without --fit, 48 x 48 passes here for DecodeCells to judge by its pixels, while
  // 300 x 300 is refused before any decoding.
  if ((columns > kSide || rows > kSide) && !options.fit && !MayBeCentredIcon(width, height, options)) {
    return RefuseLarger(width, height, options, picture, console);
  }
  return std::nullopt;
}

}  // namespace

namespace {

// The picture to convert, as its file describes it: its size and, in an
// icon file, its image.
struct Chosen {
  // In pixels, before the scale is applied.
  int width = 0, height = 0;
  // Empty for a PNG image, and that is how DecodeCells tells which decoder to use.
  std::optional<imageio::IcoEntry> entry;
};

// The picture of the input that the options ask for; or the exit code,
// after its message.
std::variant<Chosen, int> ChoosePicture(imageio::FileSource& source, const Options& options, const std::string& input,
                                        ReportConsole& console) {
  // A read error first: what the reader makes of the bytes it could not get
  // says nothing about the file.
  const auto failed = [&](const Failure& failure) {
    if (source.error() != 0) return cli::CannotRead(console, input, source.error());
    return console.fail(ExitCodeOf(failure), input + " " + failure.reason);
  };
  std::array<std::uint8_t, 8> start{};
  // A file shorter than eight bytes is judged by the bytes it has; asking for more would make the
  // read fail.
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), start.size()));
  // A failed read counts as an unknown format and so ends in failed below, which reports the read
  // error instead of the format.
  const imageio::Format format =
      source.read(0, start.data(), count) ? imageio::Identify({start.data(), count}) : imageio::Format::kUnknown;
  Chosen chosen;
  std::optional<Failure> limit;
  if (format == imageio::Format::kPng) {
    const auto header = imageio::ReadPngHeader(source, 0, source.size());
    if (const auto* failure = std::get_if<Failure>(&header)) return failed(*failure);
    // --index 1 is accepted for a PNG image, as it names the one picture there is.
    if (options.index > 1) {
      return console.fail(cli::kExitRefused, input + " is a PNG image, which holds one picture: there is no image " +
                                                     std::to_string(options.index));
    }
    chosen.width = std::get<imageio::PngHeader>(header).width;
    chosen.height = std::get<imageio::PngHeader>(header).height;
    // Kept for RefuseSize rather than reported here, so that a wrong size or scale is told first.
    limit = imageio::PngRefusal(std::get<imageio::PngHeader>(header));
  } else if (format == imageio::Format::kIco) {
    const auto directory = imageio::ReadIcoDirectory(source);
    if (const auto* failure = std::get_if<Failure>(&directory)) return failed(*failure);
    // Asked even though the directory was read: a read error may have left it incomplete, and its
    // entries are not to be used then.
    if (source.error() != 0) return cli::CannotRead(console, input, source.error());
    const auto choice = ChooseImage(source, std::get<std::vector<imageio::IcoEntry>>(directory), options, input, console);
    if (const int* code = std::get_if<int>(&choice)) return *code;
    // Copied, because the pointer leads into directory, which is gone at the end of this block.
    chosen.entry = *std::get<const imageio::IcoEntry*>(choice);
    chosen.width = chosen.entry->width;
    chosen.height = chosen.entry->height;
    limit = imageio::IcoEntryRefusal(source, *chosen.entry);
  } else {
    return failed({Failure::Kind::kDamaged, "is neither a PNG image nor a Windows icon file"});
  }
  // Names the image within an icon file, as in "a.ico image 2", so the message tells which one was
  // too large.
  const std::string picture = chosen.entry ? input + " image " + std::to_string(chosen.entry->index) : input;
  if (const auto refused = RefuseSize(chosen.width, chosen.height, options, picture, limit, input, console)) {
    return *refused;
  }
  return chosen;
}

// The chosen picture at its size in cells: averaged as its rows are
// decoded, or kept whole when it is one pixel a cell or may be tes2ico's
// centred icon (at most 256 x 256); or the exit code, after its message.
std::variant<imageio::Picture, int> DecodeCells(imageio::FileSource& source, const Chosen& chosen,
                                                const Options& options, const std::string& input,
                                                ReportConsole& console) {
  const int width = chosen.width, height = chosen.height;
  const auto [columns, rows] = CellSize(width, height, options.scale);
  // Decided again from the size, since RefuseSize lets such a picture through without a mark. All
  // its pixels are needed to judge the margin, so it must not be averaged yet.
  const bool centred = (width > kSide || height > kSide) && MayBeCentredIcon(width, height, options);
  std::optional<imageio::PictureCollector> whole;
  std::optional<imageio::AreaAverager> averaged;
  // Points into whichever of the two optionals is filled. Both are declared before the decoding
  // and stay in place until its result is taken.
  imageio::RowSink* sink = nullptr;
  if (centred || (columns == width && rows == height)) {
    sink = &whole.emplace(width, height);
  } else {
    sink = &averaged.emplace(width, height, columns, rows);
  }
  // Stands between the decoder and the sink, so palette colours are dealt with before averaging
  // mixes them. A mixed colour could no longer be found in the palette.
  RecolouredRows recoloured(*sink, width,
                            chosen.entry ? imageio::ReadIcoPalette(source, *chosen.entry)
                                         : imageio::ReadPngPalette(source, 0, source.size()));
  const auto failure = chosen.entry ? imageio::DecodeIcoEntry(source, *chosen.entry, recoloured)
                                    : imageio::DecodePng(source, 0, source.size(), recoloured);
  // Comes before the decoder's own failure, which may be no more than a result of the missing
  // bytes, and is checked on success too, so that a picture with gaps is not written.
  if (source.error() != 0) return cli::CannotRead(console, input, source.error());
  if (failure) return console.fail(ExitCodeOf(*failure), input + " " + failure->reason);
  if (averaged) return averaged->result();
  // One pixel a cell: moved out, as whole ends with this function.
  if (!centred) return std::move(whole->picture());
  auto square = CentredIcon(whole->picture());
  const std::string picture = chosen.entry ? input + " image " + std::to_string(chosen.entry->index) : input;
  // The margin holds something, so this is simply a picture that is too large, and it gets the
  // message it would have had from its header.
  if (!square) return RefuseLarger(width, height, options, picture, console);
  // The side is a multiple of 40, so the division is exact: a square of 240 gives scale 6 and is
  // reduced to 40 x 40, while one of 40 gives 1 and is passed on as it is.
  const int scale = square->width / kSide;
  return CellPicture(std::move(*square), scale);
}

}  // namespace

// Holds the command line's result in parsed for the whole run, since RunTool and the callback work
// with pointers into it. After a wrong command line options is null, so the callback may run only
// when parsing succeeded.
int RunPng2tes(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               fileio::FileOps& fileOps, int standardInput) {
  const auto parsed = ParseArguments(args);
  const Options* options = std::get_if<Options>(&parsed);
  return cli::RunTool(kTool, std::get_if<std::string>(&parsed), options, out, err, fileOps, standardInput,
                      [&](const cli::Job& job, ReportConsole& console) -> std::optional<std::vector<std::uint8_t>> {
                        // The file is read where the decoder needs it, never held whole, and
                        // the picture's size is known before any pixel is decoded.
                        const std::string input = cli::InputName(job.input);
                        const auto opened = cli::OpenPictureInput(console, job.input, imageio::kMaxInputSize, standardInput);
                        if (!opened) return std::nullopt;
                        // Reads through the descriptor that opened holds; opened is declared first
                        // and so outlives it.
                        imageio::FileSource source(opened->fd, opened->size);
                        const auto chosen = ChoosePicture(source, *options, input, console);
                        // The code itself is dropped here: the failure has already gone through
                        // the console, and an empty result means there is nothing to write for
                        // this input.
                        if (std::holds_alternative<int>(chosen)) return std::nullopt;
                        const auto cells = DecodeCells(source, std::get<Chosen>(chosen), *options, input, console);
                        if (std::holds_alternative<int>(cells)) return std::nullopt;
                        const Icon icon = IconOfCells(std::get<imageio::Picture>(cells), *options);
                        // The back colour is passed along with the cells, although transparent
                        // cells already carry it as their colour.
                        return iconfile::Serialize(static_cast<std::int16_t>(icon.backColour), icon.cells);
                      });
}

}  // namespace tesserak::png2tes
