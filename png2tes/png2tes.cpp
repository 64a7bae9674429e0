/*
 * Runs the command from its arguments to the written icon file. ParseArguments yields the options,
 * ChoosePicture settles which picture is meant and refuses unsuitable sizes from the header alone,
 * and DecodeCells then streams the rows into a picture of one pixel a cell. IconOfCells turns that
 * into colours, which RunPng2tes serializes and writes. The steps in between return either their
 * result or an exit code whose message has already been printed, so a caller just hands the code
 * on. ConvertPicture enters at the reduction step with a picture already in memory.
 */
#include "png2tes/png2tes.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <variant>

#include "imageio/png_reader.h"
#include "imageio/resample.h"
#include "imageio/tool_io.h"
#include "png2tes/cells.h"

#ifndef TESSERAK_VERSION
// Stands in when the build does not define the version.
#define TESSERAK_VERSION "unknown"
#endif

namespace tesserak::png2tes {
namespace {

using imageio::Failure;

// The help text and the message of RefuseLarger spell this size out as 40 x 40, so they have to
// change with it.
constexpr int kSide = iconfile::kIconSide;
constexpr std::string_view kUsage =
    "png2tes IN [OUT.TES] [--index N] [--back C] [--scale N] [--fit] [--dither] [--force]";
constexpr std::string_view kExtension = ".TES";

const char* const kHelp[] = {
    "Usage: png2tes IN [OUT.TES] [--index N] [--back C] [--scale N] [--fit] [--dither] [--force]",
    "Writes a PNG image, or one image of a Windows icon file, as a Tesserak icon file.",
    "",
    "  IN           a PNG image or a Windows icon file (.ico)",
    "  OUT.TES      the icon file to write; default: IN with the extension .TES,",
    "               which must not exist yet",
    "  --index N    the image of an icon file, from 1; default: the largest of at",
    "               most 40 x 40, the deepest of those",
    "  --back C     the back colour, 0 to 15; default: 7, or the lowest colour the",
    "               picture does not use when it uses 7",
    "  --scale N    N x N pixels are one cell, N from 1 to 64 (undoes tes2png --scale)",
    "  --fit        reduce a picture larger than 40 x 40 to fit, keeping its shape",
    "  --dither     error diffusion instead of the nearest colour",
    "  -f, --force  replace the file of the default name if there is one",
    "  --help       show this text",
    "  --version    show the version",
    "",
    "Exit codes: 0 written, 1 the input cannot be opened, 2 it is not a PNG image or",
    "an icon file, is damaged or holds an image of a kind not read, 3 the icon file",
    "cannot be written or the file of the default name exists, 4 wrong command line,",
    "5 the picture is too large, not a multiple of --scale, or the icon file has no",
    "such image.",
};

// Numbering from 256 keeps the long-only options clear of character codes such as 'f'.
enum OptionCode { kIndex = 256, kBack, kScale, kFit, kDither, kHelpOption, kVersion };

// The row of nulls ends the table, as getopt_long expects.
const struct option kLongOptions[] = {
    {"index", required_argument, nullptr, kIndex}, {"back", required_argument, nullptr, kBack},
    {"scale", required_argument, nullptr, kScale}, {"fit", no_argument, nullptr, kFit},
    {"dither", no_argument, nullptr, kDither},     imageio::kForceOption,
    {"help", no_argument, nullptr, kHelpOption},   {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// Failures of a kind other than kTooLarge share the exit code for damaged input. Read errors do
// not come through here; they are reported with cannotRead.
int ExitCodeOf(const Failure& failure) {
  return failure.kind == Failure::Kind::kTooLarge ? imageio::kExitRefused : imageio::kExitDamaged;
}

}  // namespace

// Returns the options, or the text of the first problem found. An option that appears twice in
// line.options takes its later value, as each case simply assigns.
std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args) {
  const imageio::CommandLine line = imageio::ParseCommandLine(args, "f", kLongOptions);
  if (!line.problem.empty()) return line.problem;
  Options options;
  for (const auto& [code, value] : line.options) {
    switch (code) {
      case kIndex: {
        // Starting at 1 leaves 0 free: ChooseImage takes only an index above 0 as a request for a
        // particular image.
        const auto index = imageio::ParseNumber(value, 1, 65535);
        if (!index) return "the image index must be a whole number from 1 to 65535, not '" + value + "'";
        options.index = *index;
        break;
      }
      case kBack: {
        // Here 0 is a real colour, so whether the option was given is told by options.back holding
        // a value, not by the number.
        const auto back = imageio::ParseNumber(value, 0, 15);
        if (!back) return "the back colour must be a colour number from 0 to 15, not '" + value + "'";
        options.back = *back;
        break;
      }
      case kScale: {
        // The message writes the upper limit out as 64, which has to agree with kMaxScale.
        const auto scale = imageio::ParseNumber(value, 1, kMaxScale);
        if (!scale) return "the scale must be a whole number from 1 to 64, not '" + value + "'";
        options.scale = *scale;
        break;
      }
      case kFit: options.fit = true; break;
      case kDither: options.dither = true; break;
      case 'f': options.force = true; break;
      case kHelpOption: options.help = true; break;
      case kVersion: options.version = true; break;
    }
  }
  // Leaves before the file names are looked at, so that --help and --version work without an input
  // file.
  if (options.help || options.version) return options;
  const std::string problem = imageio::TakeFileNames(line.names, "input file", "icon file", options.input, options.output);
  if (!problem.empty()) return problem;
  return options;
}

// Passes an empty output name to the same function that RunPng2tes calls, so both arrive at the
// same default.
std::string DefaultOutputName(const std::string& input) { return imageio::ChooseOutputName("", input, kExtension).name; }

// Keeps two candidates in one pass: the largest image that fits the cells at this scale, and the
// smallest of all as a fallback for fit. Of 16, 32 and 48 pixel squares at scale 1 it picks 32; of
// 48 and 64 it picks 48 with fit and nothing without. The pointer leads into entries and is good
// only as long as that vector is.
const imageio::IcoEntry* ChooseEntry(const std::vector<imageio::IcoEntry>& entries, int scale, bool fit) {
  const auto area = [](const imageio::IcoEntry& e) { return static_cast<long long>(e.width) * e.height; };
  const imageio::IcoEntry* largestFitting = nullptr;
  const imageio::IcoEntry* smallest = nullptr;
  for (const imageio::IcoEntry& entry : entries) {
    if (entry.problem) continue;
    const bool fits = entry.width <= kSide * scale && entry.height <= kSide * scale;
    // At equal area the deeper image wins, and at equal depth too the earlier one stays, since
    // both comparisons are strict.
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
  return fit ? smallest : nullptr;
}

std::pair<int, int> CellSize(int width, int height, int scale) {
  // On the command's path these divisions leave no remainder: RefuseSize has turned away sizes
  // that are not multiples of the scale. Other callers have to see to that themselves, or the
  // remainder drops out of the count.
  const int columns = width / scale;
  const int rows = height / scale;
  return imageio::FitWithin(columns, rows, kSide);
}

// Looks for a square in the middle whose side is the largest multiple of kSide that fits, with
// nothing but clear pixels around it. In 256 x 256 that is 6 * 40 = 240 with a border of 8; in 48
// x 48 it is 40 with a border of 4. Returns nothing when the picture already fits the cells, is
// too large, or has something in the border.
std::optional<imageio::Picture> CentredIcon(const imageio::Picture& picture) {
  if (picture.width > kMaxCentredSide || picture.height > kMaxCentredSide) return std::nullopt;
  if (picture.width <= kSide && picture.height <= kSide) return std::nullopt;
  const int side = std::min(picture.width, picture.height) / kSide * kSide;
  // The shorter side is below kSide, as in 100 x 30, so no whole square fits.
  if (side == 0) return std::nullopt;
  const int left = (picture.width - side) / 2, top = (picture.height - side) / 2;
  imageio::Picture square;
  square.width = side;
  square.height = side;
  square.rgba.reserve(static_cast<std::size_t>(side) * side * 4);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.at(x, y);
      if (x >= left && x < left + side && y >= top && y < top + side) {
        square.rgba.insert(square.rgba.end(), p, p + 4);
      } else if (p[3] != 0) {
        // Even the faintest alpha in the border rules the square out; this is stricter than the
        // kOpaqueAlpha test used for cells.
        return std::nullopt;
      }
    }
  }
  return square;
}

// The order matters: the default back colour depends on which colours the grid uses, and the cells
// can be filled only once it is known.
Icon IconOfCells(const imageio::Picture& cells, const Options& options) {
  const ColourGrid grid = options.dither ? DitheredColours(cells) : NearestColours(cells);
  Icon icon;
  icon.backColour = options.back ? *options.back : DefaultBackColour(grid);
  icon.cells = PlaceCells(grid, icon.backColour);
  return icon;
}

namespace {

// The picture at its size in cells: itself at one pixel a cell, else reduced.
imageio::Picture CellPicture(imageio::Picture picture, int scale) {
  const auto [columns, rows] = CellSize(picture.width, picture.height, scale);
  // An unchanged size means there is nothing to average, so the pixels go on exactly as they came.
  // At scale 2, a picture of 80 x 80 has 40 x 40 cells and is reduced.
  if (columns == picture.width && rows == picture.height) return picture;
  return imageio::Resample(picture, columns, rows);
}

}  // namespace

// Does none of the size checks of RunPng2tes and does not look for a centred icon: a picture that
// is too large is simply reduced.
Icon ConvertPicture(const imageio::Picture& picture, const Options& options) {
  return IconOfCells(CellPicture(picture, options.scale), options);
}

namespace {

// The image of an icon file to convert: the one --index names, else the one
// chosen for the size; or the exit code, after its message.
std::variant<const imageio::IcoEntry*, int> ChooseImage(const std::vector<imageio::IcoEntry>& entries,
                                                        const Options& options, const std::string& input,
                                                        imageio::Console& console) {
  if (options.index > 0) {
    if (static_cast<std::size_t>(options.index) > entries.size()) {
      return console.fail(imageio::kExitRefused, input + " holds " + std::to_string(entries.size()) +
                                                     (entries.size() == 1 ? " image" : " images") +
                                                     ": there is no image " + std::to_string(options.index));
    }
    const imageio::IcoEntry* entry = &entries[static_cast<std::size_t>(options.index) - 1];
    // An image asked for by number is not swapped for another when it cannot be read; its own
    // problem is reported.
    if (entry->problem) return console.fail(ExitCodeOf(*entry->problem), input + " " + entry->problem->reason);
    return entry;
  }
  if (const imageio::IcoEntry* entry = ChooseEntry(entries, options.scale, options.fit)) return entry;
  // Asking again with fit on tells the two failures apart: a result means there are readable
  // images but all are too large, none means that no image is readable.
  const imageio::IcoEntry* any = ChooseEntry(entries, options.scale, true);
  if (!any) {
    // Needs at least one entry. The first one's problem speaks for them all.
    const Failure& first = *entries.front().problem;  // every image has a problem
    return console.fail(ExitCodeOf(first), input + " " + first.reason);
  }
  return console.fail(imageio::kExitRefused,
                      input + " holds no image of at most " + SizeText(kSide * options.scale, kSide * options.scale) +
                          " pixels (the smallest is " + SizeText(any->width, any->height) +
                          "); use --fit to reduce one, --index to choose it");
}

// A picture larger than the cells at the scale, without --fit, is refused
// unless it is small enough to be tes2ico's centred icon, which only its
// pixels tell.
bool MayBeCentredIcon(int width, int height, const Options& options) {
  // Either --fit or a scale above 1 already says how to reduce the picture, so the centred icon is
  // considered only without them.
  return options.scale == 1 && !options.fit && width <= kMaxCentredSide && height <= kMaxCentredSide;
}

int RefuseLarger(int width, int height, const Options& options, const std::string& picture, imageio::Console& console) {
  // At scale 2, a picture of 100 x 100 is described as 50 x 50 cells, so that the message shows
  // the number that was too large.
  const int columns = width / options.scale, rows = height / options.scale;
  const std::string cells = options.scale > 1 ? " (" + SizeText(columns, rows) + " cells at --scale " +
                                                    std::to_string(options.scale) + ")"
                                              : "";
  return console.fail(imageio::kExitRefused, picture + " is " + SizeText(width, height) + " pixels" + cells +
                                                 ", larger than the 40 x 40 cells of an icon; use --fit to reduce it");
}

// The exit code, after its message, when a picture of this size is not converted.
std::optional<int> RefuseSize(int width, int height, const Options& options, const std::string& picture,
                              imageio::Console& console) {
  if (width > imageio::kMaxSide || height > imageio::kMaxSide) {
    return console.fail(imageio::kExitRefused, picture + " is " + SizeText(width, height) + " pixels, more than the " +
                                                   SizeText(imageio::kMaxSide, imageio::kMaxSide) + " read");
  }
  // A remainder would leave cells made of partial blocks: 100 pixels at scale 3 are 33 cells and
  // one pixel over.
  if (width % options.scale != 0 || height % options.scale != 0) {
    return console.fail(imageio::kExitRefused, picture + " is " + SizeText(width, height) +
                                                   " pixels, not a multiple of --scale " + std::to_string(options.scale));
  }
  const int columns = width / options.scale, rows = height / options.scale;
  // A possible centred icon passes for now, for example 200 x 200 at scale 1. DecodeCells makes
  // the final decision once it has the pixels, and then gives the same refusal.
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
  int width = 0, height = 0;
  // Empty for a PNG image, which is how the later steps tell the two formats apart.
  std::optional<imageio::IcoEntry> entry;
};

// The picture of the input that the options ask for; or the exit code,
// after its message.
std::variant<Chosen, int> ChoosePicture(imageio::FileSource& source, const Options& options, const std::string& input,
                                        imageio::Console& console) {
  // A read error first: what the reader makes of the bytes it could not get
  // says nothing about the file.
  const auto failed = [&](const Failure& failure) {
    if (source.error() != 0) return console.cannotRead(input, source.error());
    return console.fail(ExitCodeOf(failure), input + " " + failure.reason);
  };
  // Enough for the 8 bytes of the PNG signature. A shorter file is read only as far as it goes,
  // and count tells Identify how much of the array is real.
  std::array<std::uint8_t, 8> start{};
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), start.size()));
  const imageio::Format format =
      source.read(0, start.data(), count) ? imageio::Identify({start.data(), count}) : imageio::Format::kUnknown;
  Chosen chosen;
  if (format == imageio::Format::kPng) {
    const auto header = imageio::ReadPngHeader(source, 0, source.size());
    if (const auto* failure = std::get_if<Failure>(&header)) return failed(*failure);
    // Index 1 is accepted for a PNG image, as it names the one picture there is.
    if (options.index > 1) {
      return console.fail(imageio::kExitRefused, input + " is a PNG image, which holds one picture: there is no image " +
                                                     std::to_string(options.index));
    }
    chosen.width = std::get<imageio::PngHeader>(header).width;
    chosen.height = std::get<imageio::PngHeader>(header).height;
  } else if (format == imageio::Format::kIco) {
    const auto directory = imageio::ReadIcoDirectory(source);
    if (const auto* failure = std::get_if<Failure>(&directory)) return failed(*failure);
    // Asked even though a directory came back, so that no image is chosen from entries of a file
    // that could not be read properly.
    if (source.error() != 0) return console.cannotRead(input, source.error());
    const auto choice = ChooseImage(std::get<std::vector<imageio::IcoEntry>>(directory), options, input, console);
    if (const int* code = std::get_if<int>(&choice)) return *code;
    // Copied, because the pointer leads into directory, which ends with this block.
    chosen.entry = *std::get<const imageio::IcoEntry*>(choice);
    chosen.width = chosen.entry->width;
    chosen.height = chosen.entry->height;
  } else {
    return failed({Failure::Kind::kDamaged, "is neither a PNG image nor a Windows icon file"});
  }
  const std::string picture = chosen.entry ? input + " image " + std::to_string(chosen.entry->index) : input;
  // Refusing here spares the decoding of a picture that would not be used.
  if (const auto refused = RefuseSize(chosen.width, chosen.height, options, picture, console)) return *refused;
  return chosen;
}

// Passes rows on, with the colours of a standard Windows palette named by
// index (RecolourStandardPalette) when the file's palette is one. A picture
// of it has few colours: each is looked up once, then found again in a small
// hash table.
class RecolouredRows : public imageio::RowSink {
 public:
  RecolouredRows(imageio::RowSink& next, int width, std::vector<imageio::Rgb8> palette)
      : next_(next), palette_(std::move(palette)), row_(static_cast<std::size_t>(width) * 4) {
    imageio::Picture none;
    standard_ = RecolourStandardPalette(none, palette_);  // on no pixels: whether it applies
    // Zero is the key of black, so the slots cannot stay at the zeros they start with.
    keys_.fill(kEmpty);
  }
  void row(int y, const std::uint8_t* rgba) override {
    // With another palette the caller's row goes on untouched, without a copy.
    if (!standard_) return next_.row(y, rgba);
    // A pixel as one number, its red, green and blue the low 24 bits of its
    // bytes read in order; alpha stays.
    constexpr std::uint32_t kColourBits = 0x00FFFFFF;
    // No colour equals kEmpty, so the first pixel is sure to be looked up; after that, a run of
    // equal pixels costs one comparison each.
    std::uint32_t last = kEmpty, lastRecoloured = 0;
    for (std::size_t at = 0; at < row_.size(); at += 4) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, rgba + at, sizeof pixel);
      const std::uint32_t colour = pixel & kColourBits;
      if (colour != last) {
        last = colour;
        lastRecoloured = Recoloured(colour);
      }
      pixel = (pixel & ~kColourBits) | lastRecoloured;
      std::memcpy(row_.data() + at, &pixel, sizeof pixel);
    }
    next_.row(y, row_.data());
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no colour: colours have 24 bits
  // Keeping at most 48 of 64 slots filled leaves at least 16 empty, so the search in Recoloured
  // always comes to an end.
  static constexpr std::size_t kSlots = 64, kMostKept = 48;

  std::uint32_t Recoloured(std::uint32_t colour) {
    // The product wraps at 32 bits and its top 6 bits choose the slot: colour 1 lands in slot 39,
    // colour 0 in slot 0.
    std::size_t slot = (colour * 2654435761u) >> 26;  // 6 bits: one of the 64
    // On a clash the search moves to the next slot, going round from 63 to 0. It stops at the
    // colour itself or at an empty slot, which means the colour has not been kept.
    for (; keys_[slot] != kEmpty; slot = (slot + 1) % kSlots) {
      if (keys_[slot] == colour) return values_[slot];
    }
    // A new colour is put through RecolourStandardPalette as a picture of one pixel, so the rule
    // for recolouring stays in that function alone.
    imageio::Picture one{1, 1, std::vector<std::uint8_t>(4)};
    std::memcpy(one.rgba.data(), &colour, sizeof colour);
    RecolourStandardPalette(one, palette_);
    std::uint32_t recoloured = 0;
    std::memcpy(&recoloured, one.rgba.data(), sizeof recoloured);
    // Only the colour bits are kept, so that row() can join them with each pixel's own alpha.
    recoloured &= 0x00FFFFFF;
    // The search ended on an empty slot, which is where the colour belongs. Once the limit is
    // reached, further colours are still recoloured correctly, but worked out anew at each lookup.
    if (kept_ < kMostKept) {
      keys_[slot] = colour;
      values_[slot] = recoloured;
      ++kept_;
    }
    return recoloured;
  }

  // Held by reference, so the sink has to outlive this object.
  imageio::RowSink& next_;
  std::vector<imageio::Rgb8> palette_;
  std::vector<std::uint8_t> row_;
  std::array<std::uint32_t, kSlots> keys_{}, values_{};
  std::size_t kept_ = 0;
  bool standard_ = false;
};

// The chosen picture at its size in cells: averaged as its rows are
// decoded, or kept whole when it is one pixel a cell or may be tes2ico's
// centred icon (at most 256 x 256); or the exit code, after its message.
std::variant<imageio::Picture, int> DecodeCells(imageio::FileSource& source, const Chosen& chosen,
                                                const Options& options, const std::string& input,
                                                imageio::Console& console) {
  const int width = chosen.width, height = chosen.height;
  const auto [columns, rows] = CellSize(width, height, options.scale);
  // True just for a picture that RefuseSize let through on trial: larger than the cells, with
  // neither --fit nor a scale.
  const bool centred = (width > kSide || height > kSide) && MayBeCentredIcon(width, height, options);
  std::optional<imageio::PictureCollector> whole;
  std::optional<imageio::AreaAverager> averaged;
  // Points into one of the two optionals above. They are declared before recoloured and therefore
  // outlive it.
  imageio::RowSink* sink = nullptr;
  if (centred || (columns == width && rows == height)) {
    sink = &whole.emplace(width, height);
  } else {
    sink = &averaged.emplace(width, height, columns, rows);
  }
  // Recolouring comes before the averaging, because blended pixels no longer carry the exact
  // colours of the palette.
  RecolouredRows recoloured(*sink, width,
                            chosen.entry ? imageio::ReadIcoPalette(source, *chosen.entry)
                                         : imageio::ReadPngPalette(source, 0, source.size()));
  const auto failure = chosen.entry ? imageio::DecodeIcoEntry(source, *chosen.entry, recoloured)
                                    : imageio::DecodePng(source, 0, source.size(), recoloured);
  // Comes before the decoder's own failure, which may be no more than a result of the bytes that
  // could not be read. It also catches an error met while reading the palette.
  if (source.error() != 0) return console.cannotRead(input, source.error());
  if (failure) return console.fail(ExitCodeOf(*failure), input + " " + failure->reason);
  // Reached only after decoding succeeded, so the sums are not those of a picture broken off
  // halfway.
  if (averaged) return averaged->result();
  if (!centred) return std::move(whole->picture());
  auto square = CentredIcon(whole->picture());
  const std::string picture = chosen.entry ? input + " image " + std::to_string(chosen.entry->index) : input;
  // The pixels show that this is no centred icon, so the refusal that RefuseSize put off is made
  // now.
  if (!square) return RefuseLarger(width, height, options, picture, console);
  // The scale follows from the square, not from the options: a side of 240 gives 6, which brings
  // it down to 40 x 40 cells.
  const int scale = square->width / kSide;
  return CellPicture(std::move(*square), scale);
}

}  // namespace

// Returns the exit code of the program. Nothing is written until the icon is complete, so a
// failure in an earlier step leaves the output file alone.
int RunPng2tes(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               iconfile::FileOps& fileOps) {
  imageio::Console console("png2tes", kUsage, out, err);
  const auto parsed = ParseArguments(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) return console.usageError(*problem);
  const Options& options = std::get<Options>(parsed);
  if (options.help) return console.show(kHelp);
  if (options.version) return console.showVersion(TESSERAK_VERSION);

  // The file is read where the decoder needs it, never held whole, and
  // the picture's size is known before any pixel is decoded.
  const std::string& input = options.input;
  // Filled in by openInput when it returns no source, and then used as the exit code.
  int code = 0;
  const std::unique_ptr<imageio::FileSource> source = console.openInput(input, imageio::kMaxInputSize, code);
  if (!source) return code;
  const auto chosen = ChoosePicture(*source, options, input, console);
  if (const int* refused = std::get_if<int>(&chosen)) return *refused;
  const auto cells = DecodeCells(*source, std::get<Chosen>(chosen), options, input, console);
  if (const int* failed = std::get_if<int>(&cells)) return *failed;
  const Icon icon = IconOfCells(std::get<imageio::Picture>(cells), options);

  // The colour numbers are below 16, so the narrowing to 16 bits loses nothing.
  const std::vector<std::uint8_t> iconFile = iconfile::Serialize(static_cast<std::int16_t>(icon.backColour), icon.cells);
  return console.writeOutput(imageio::ChooseOutputName(options.output, input, kExtension), input, iconFile, fileOps,
                             options.force);
}

}  // namespace tesserak::png2tes
