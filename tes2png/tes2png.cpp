/*
 * Draws the cells of an icon file as a PNG and writes it to a file, to standard output or to a
 * descriptor that is already open. ParseArguments fills Options or returns the text of a usage
 * error; RunTes2png reads and parses the input, settles where the output goes and has
 * RenderIndexed build the picture. Both renderers take their pixels from PixelColours, so they
 * agree on size and content. The output's name is checked before encoding, and encoding ends
 * before the first byte is written, so a failure up to then leaves the output untouched.
 */
#include "tes2png/tes2png.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>

#include "palette/palette.h"

#ifndef TESSERAK_VERSION
#define TESSERAK_VERSION "unknown"
#endif

namespace tesserak::tes2png {
namespace {

constexpr std::string_view kUsage =
    "tes2png ICON.TES [OUT.png] [--scale N | --size N] [--transparent] [--area WxH] [--force]";

const char* const kHelp[] = {
    "Usage: tes2png ICON.TES [OUT.png] [--scale N | --size N] [--transparent] [--area WxH] [--force]",
    "Writes a Tesserak icon file as a PNG image in the editor's colours.",
    "",
    "  ICON.TES         the icon file; - reads it from standard input",
    "  OUT.png          the image to write, - for standard output; default: ICON with",
    "                   the extension .png, which must not exist yet, or standard",
    "                   output when ICON is -",
    "  --scale N        draw each cell as N x N pixels, N from 1 to 64 (default 1)",
    "  --size N         the largest image that fits in N x N pixels, N from 1 to 4096,",
    "                   with the back colour transparent (for thumbnails)",
    "  --transparent    make the icon's back colour fully transparent",
    "  --area WxH       only the top-left W x H cells, each from 1 to 40 (default 40x40)",
    "  -f, --force      replace the file of the default name if there is one",
    "  --help           show this text",
    "  --version        show the version",
    "",
    "Exit codes: 0 written, 1 the icon file cannot be opened, 2 it is not an icon",
    "file or is damaged, 3 the image cannot be written, would be the icon file itself",
    "or the file of the default name exists, 4 wrong command line.",
};

// A whole number in first..last written as plain decimal digits.
std::optional<int> ParseNumber(std::string_view text, int first, int last) {
  // Four characters hold the largest limit the help gives, 4096, and keep the value far inside an
  // int. Leading zeros count towards them: 0016 is 16, but 00016 is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit without calling it an error, so "12a"
  // shows only by end falling short. It also accepts a leading minus, hence the look at the first
  // character.
  if (error != std::errc{} || end != text.data() + text.size() || text.front() == '-' || text.front() == '+') {
    return std::nullopt;
  }
  if (value < first || value > last) return std::nullopt;
  return value;
}

// The usage goes in brackets on the same line, so that a wrong command line still gives a single
// line of error output.
std::string UsageError(std::string_view problem) {
  return std::string(problem) + " (usage: " + std::string(kUsage) + ")";
}

// Hands the code back so that a caller can report and leave in one return statement.
int Fail(std::ostream& err, int code, const std::string& line) {
  err << "tes2png: " << line << '\n';
  err.flush();
  return code;
}

// How a file name shows in messages.
std::string InputName(const std::string& name) { return name == kStandardStream ? "standard input" : name; }

// Why the input could not be read whole.
std::string ReadDamageText(const iconfile::ReadResult& read) {
  // The text states the limit in words, while RunTes2png passes kMaxIconFileSize to the reader;
  // the two have to change together.
  if (read.error == EFBIG) return "is damaged: larger than 1 MiB";
  if (read.error != 0) return std::string("is damaged: unreadable (") + std::strerror(read.error) + ")";
  return "is damaged: not a regular file or a pipe";
}

// Flushes what went to standard output: written, or the failure on err.
int FinishStandardOutput(std::ostream& out, std::ostream& err) {
  // Buffered output may fail only when it is flushed, so the stream is judged afterwards. The
  // reason comes from errno, which callers set to 0 before writing: otherwise an error left by an
  // earlier call could be named here. If it is still 0, the message gives no reason.
  out.flush();
  if (out) return kExitWritten;
  const int error = errno;
  return Fail(err, kExitCannotWrite,
              std::string("cannot write to standard output") + (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
}

// For each pixel along a side, the cell under its centre.
std::vector<int> CellsAlong(int pixels, int cells) {
  std::vector<int> cell(static_cast<std::size_t>(pixels));
  for (int i = 0; i < pixels; ++i) {
    // The centre of pixel i lies at (i + 1/2) * cells / pixels; doubling both sides keeps it in
    // whole numbers. For 3 pixels over 40 cells this gives 40/6, 120/6 and 200/6, so cells 6, 20
    // and 33. The result stays below cells, since 2i + 1 is less than 2 * pixels.
    cell[static_cast<std::size_t>(i)] =
        static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * cells / (2 * static_cast<std::int64_t>(pixels)));
  }
  return cell;
}

// The colour number of every pixel, rows top first.
std::vector<std::uint8_t> PixelColours(const iconfile::IconImage& icon, const RenderSettings& settings,
                                       PictureSize& size) {
  // Also the caller's result: both renderers read the size after this call. The column and row
  // tables are worked out once, so each pixel is a plain lookup, in cells that are indexed by
  // column first.
  size = SizeOfPicture(settings);
  const std::vector<int> columns = CellsAlong(size.width, settings.areaWidth);
  const std::vector<int> rows = CellsAlong(size.height, settings.areaHeight);
  std::vector<std::uint8_t> colours;
  colours.reserve(static_cast<std::size_t>(size.width) * size.height);
  for (const int y : rows) {
    for (const int x : columns) {
      colours.push_back(static_cast<std::uint8_t>(icon.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]));
    }
  }
  return colours;
}

}  // namespace

std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> names;
  bool optionsEnded = false;
  bool scaleGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters and so counts as a name, meaning a standard
    // stream; an empty argument also becomes a name and is refused further down.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      names.push_back(arg);
      continue;
    }
    // "--scale N" and "--scale=N" alike.
    std::string name = arg;
    std::optional<std::string> value;
    // Only long options are split at "=". A switch given a value, such as --help=x, fails the
    // !value tests below and ends up as an unknown option.
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    // Takes the text after "=" or else the next argument, moving i past it so that the loop does
    // not see it again. The next argument is taken whatever it looks like: in "--scale --force",
    // "--force" is refused as a number.
    const auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (name == "--") {
      optionsEnded = true;
    } else if (name == "--help" && !value) {
      options.help = true;
    } else if (name == "--version" && !value) {
      options.version = true;
    } else if ((name == "--force" || name == "-f") && !value) {
      options.force = true;
    } else if (name == "--transparent" && !value) {
      options.render.transparent = true;
    } else if (name == "--scale" || name == "--size") {
      const bool scale = name == "--scale";
      const int last = scale ? kMaxScale : kMaxSize;
      const auto text = takeValue();
      if (!text) return UsageError(name + " needs a number");
      const auto number = ParseNumber(*text, 1, last);
      if (!number) {
        return UsageError(std::string("the ") + (scale ? "scale" : "size") + " must be a whole number from 1 to " +
                          std::to_string(last) + ", not '" + *text + "'");
      }
      if (scale) {
        options.render.scale = *number;
        scaleGiven = true;
      } else {
        options.render.size = *number;
        // Nothing sets this back, so --size implies transparency wherever it stands on the line.
        options.render.transparent = true;
      }
    } else if (name == "--area") {
      const auto text = takeValue();
      if (!text) return UsageError("--area needs a size such as 32x32");
      const std::string_view size = *text;
      // The split is at the first x, so "32x32x1" leaves "32x1" as the height, which ParseNumber
      // refuses. A missing side, as in "x32", is an empty text and is refused as well.
      const std::size_t x = size.find('x');
      std::optional<int> width, height;
      if (x != std::string_view::npos) {
        width = ParseNumber(size.substr(0, x), 1, iconfile::kIconSide);
        height = ParseNumber(size.substr(x + 1), 1, iconfile::kIconSide);
      }
      if (!width || !height) return UsageError("the area must be WxH with W and H from 1 to 40, not '" + *text + "'");
      options.render.areaWidth = *width;
      options.render.areaHeight = *height;
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }
  // Help and version work without a file name, but an invalid option has already ended the parse,
  // even beside --help.
  if (options.help || options.version) return options;
  // A size of 0 stands for "not given", which is possible because --size accepts no number below
  // 1. SizeOfPicture relies on the same meaning.
  if (scaleGiven && options.render.size != 0) return UsageError("--scale and --size cannot be used together");
  if (names.empty()) return UsageError("no icon file given");
  if (names.size() > 2) return UsageError("too many file names, from '" + names[2] + "' on");
  if (names[0].empty()) return UsageError("the icon file name is empty");
  options.input = names[0];
  if (names.size() == 2) {
    if (names[1].empty()) return UsageError("the image file name is empty");
    options.output = names[1];
  }
  return options;
}

// "-" stays "-", so standard input goes to standard output by default. Otherwise the last
// extension is swapped, or added if there is none: icons/a.TES gives icons/a.png in the same
// folder.
std::string DefaultOutputName(const std::string& input) {
  if (input == kStandardStream) return input;
  return std::filesystem::path(input).replace_extension(".png").string();
}

PictureSize SizeOfPicture(const RenderSettings& settings) {
  const int width = settings.areaWidth, height = settings.areaHeight;
  if (settings.size == 0) return {width * settings.scale, height * settings.scale};
  const int side = std::max(width, height);
  // Enlarging keeps to whole scales, so every cell is a square of equal size: 40 x 20 cells in 100
  // pixels get scale 2 and make 80 x 40, not 100 x 50.
  if (settings.size >= side) {
    const int scale = settings.size / side;
    return {width * scale, height * scale};
  }
  // Reducing fits the longer side exactly and the other in proportion: 40 x 20 cells in 16 pixels
  // make 16 x 8. A thin area could round down to nothing, as 40 x 1 does with 16 / 40 = 0, so a
  // side is at least 1.
  return {std::max(1, width * settings.size / side), std::max(1, height * settings.size / side)};
}

pngimage::Image RenderIcon(const iconfile::IconImage& icon, const RenderSettings& settings) {
  PictureSize size;
  const std::vector<std::uint8_t> colours = PixelColours(icon, settings, size);
  pngimage::Image image;
  image.width = size.width;
  image.height = size.height;
  image.channels = settings.transparent ? 4 : 3;
  image.pixels.reserve(colours.size() * static_cast<std::size_t>(image.channels));
  for (const std::uint8_t colour : colours) {
    const palette::Rgb rgb = palette::StandardColour(colour);
    image.pixels.insert(image.pixels.end(), {rgb.r, rgb.g, rgb.b});
    // A back-coloured pixel keeps its red, green and blue and differs only in its alpha of 0.
    if (settings.transparent) image.pixels.push_back(colour == icon.backColour ? 0 : 255);
  }
  return image;
}

pngimage::IndexedImage RenderIndexed(const iconfile::IconImage& icon, const RenderSettings& settings) {
  PictureSize size;
  pngimage::IndexedImage image;
  // This must run before size is read below, as PixelColours fills it in.
  image.indices = PixelColours(icon, settings, size);
  image.width = size.width;
  image.height = size.height;
  // The pixels hold colour numbers themselves, so the palette must list the colours in number
  // order from 0.
  for (int colour = 0; colour < palette::kColours; ++colour) {
    image.palette.push_back(palette::StandardColour(colour));
  }
  // PNG lets the alpha list be shorter than the palette. Back colour 3 gives 255, 255, 255, 0. The
  // back colour has to be a palette index, as it sets the length of this list.
  if (settings.transparent) {
    // Entries after the back colour's are left out: they are opaque.
    image.alpha.assign(static_cast<std::size_t>(icon.backColour) + 1, 255);
    image.alpha.back() = 0;
  }
  return image;
}

int RunTes2png(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               iconfile::FileOps& fileOps, int standardInput) {
  const auto parsed = ParseArguments(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) return Fail(err, kExitUsage, *problem);
  const Options& options = std::get<Options>(parsed);
  if (options.help || options.version) {
    // Cleared so that FinishStandardOutput reports an error of this output and not an older one.
    errno = 0;
    if (options.help) {
      for (const char* line : kHelp) out << line << '\n';
    } else {
      out << "tes2png (Tesserak) " << TESSERAK_VERSION << '\n';
    }
    return FinishStandardOutput(out, err);
  }

  const bool fromStandardInput = options.input == kStandardStream;
  const std::string inputName = InputName(options.input);
  const iconfile::ReadResult read =
      fromStandardInput ? iconfile::ReadStreamBounded(standardInput, iconfile::kMaxIconFileSize)
                        : iconfile::ReadFileBounded(options.input, iconfile::kMaxIconFileSize, iconfile::PipeReading::kRead);
  if (read.status == iconfile::ReadStatus::kCannotOpen) {
    // A folder gets wording of its own; other reasons come from the system's text.
    return Fail(err, kExitCannotOpen,
                "cannot open " + inputName + ": " + (read.error == EISDIR ? "it is a folder" : std::strerror(read.error)));
  }
  if (read.status == iconfile::ReadStatus::kDamaged) return Fail(err, kExitDamaged, inputName + " " + ReadDamageText(read));
  const iconfile::ParseResult icon = iconfile::Parse(read.bytes);
  if (!icon.ok()) return Fail(err, kExitDamaged, inputName + " " + std::string(iconfile::ParseProblemText(icon.error)));

  // A name made from the input's replaces no file unless forced; a name of
  // an open descriptor is written to that descriptor, as "-" is.
  const bool derived = options.output.empty();
  const std::string output = derived ? DefaultOutputName(options.input) : options.output;
  // "-" is not looked up and keeps the default descriptor, so the tests on kind below must be read
  // together with the comparison to "-".
  const iconfile::OutputDescriptor descriptor =
      output == kStandardStream ? iconfile::OutputDescriptor{} : iconfile::LookUpOutputDescriptor(output);
  if (descriptor.kind == iconfile::OutputDescriptor::Kind::kForeign) {
    return Fail(err, kExitCannotWrite, "cannot write " + output + ": " + std::string(iconfile::kProcLinkText));
  }
  // A name that leads to descriptor 1 is treated like "-", so its bytes go through out and not
  // past that stream's buffer.
  const bool toStandardOutput =
      output == kStandardStream || (descriptor.kind == iconfile::OutputDescriptor::Kind::kOurs && descriptor.fd == 1);
  // Compares the files themselves, not their names, so standard input redirected from the output
  // is found too. A derived name can also hit the input: a.png as the input gives a.png again.
  const bool overInput = output != kStandardStream && (fromStandardInput ? iconfile::IsSameFile(standardInput, output)
                                                                         : iconfile::IsSameFile(options.input, output));
  if (overInput) {
    return Fail(err, kExitCannotWrite, "cannot write " + output + ": it is the icon file itself");
  }
  // The whole image is encoded in memory first, so an encoder failure creates or changes no file.
  const auto png = pngimage::EncodePng(RenderIndexed(icon.image, options.render));
  const std::string outputName = toStandardOutput ? "to standard output" : output;
  if (!png) return Fail(err, kExitCannotWrite, "cannot write " + outputName + ": the PNG encoder failed");
  if (toStandardOutput) {
    errno = 0;
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return FinishStandardOutput(out, err);
  }
  if (descriptor.kind == iconfile::OutputDescriptor::Kind::kOurs) {
    if (iconfile::WriteToDescriptor(descriptor.fd, *png)) return kExitWritten;
    return Fail(err, kExitCannotWrite, "cannot write " + output + ": " + std::strerror(errno));
  }
  // A name the user typed is replaced without --force; the existing file is protected only when
  // the name was derived.
  const bool keep = derived && !options.force;
  const iconfile::WriteResult written = iconfile::WriteFileSafely(
      output, *png, fileOps, keep ? iconfile::ExistingFile::kKeep : iconfile::ExistingFile::kReplace);
  // EEXIST means the derived name is taken only when keeping was asked for; in that case the
  // message is the one for derived names instead of the system's text.
  if (!written.ok && keep && written.error == EEXIST) {
    return Fail(err, kExitCannotWrite, iconfile::DerivedNameExistsText(output));
  }
  if (!written.ok) return Fail(err, kExitCannotWrite, "cannot write " + output + ": " + std::strerror(written.error));
  return kExitWritten;
}

}  // namespace tesserak::tes2png
