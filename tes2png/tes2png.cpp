#include "tes2png.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>

#include "dac.h"

#ifndef TESSERAK_VERSION
#define TESSERAK_VERSION "unknown"
#endif

namespace tesserak::tes2png {
namespace {

constexpr std::string_view kUsage = "tes2png ICON.TES [OUT.png] [--scale N] [--transparent] [--area WxH]";

const char* const kHelp[] = {
    "Usage: tes2png ICON.TES [OUT.png] [--scale N] [--transparent] [--area WxH]",
    "Writes a Tesserak icon file as a PNG image in the editor's colours.",
    "",
    "  OUT.png          the image to write; default: ICON with the extension .png",
    "  --scale N        draw each cell as N x N pixels, N from 1 to 64 (default 1)",
    "  --transparent    make the icon's back colour fully transparent",
    "  --area WxH       only the top-left W x H cells, each from 1 to 40 (default 40x40)",
    "  --help           show this text",
    "  --version        show the version",
    "",
    "Exit codes: 0 written, 1 the icon file cannot be opened, 2 it is not an icon",
    "file or is damaged, 3 the image cannot be written or would be the icon file",
    "itself, 4 wrong command line.",
};

// A whole number in first..last written as plain decimal digits.
std::optional<int> ParseNumber(std::string_view text, int first, int last) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.front() == '-' || text.front() == '+') {
    return std::nullopt;
  }
  if (value < first || value > last) return std::nullopt;
  return value;
}

std::string UsageError(std::string_view problem) {
  return std::string(problem) + " (usage: " + std::string(kUsage) + ")";
}

int Fail(std::ostream& err, int code, const std::string& line) {
  err << "tes2png: " << line << '\n';
  err.flush();
  return code;
}

std::string DamageText(iconfile::ParseError error) {
  switch (error) {
    case iconfile::ParseError::kBadSignature:
      return "is not a Tesserak icon file (no icon file signature line)";
    case iconfile::ParseError::kTruncated:
      return "is damaged: the file ends before its last cell";
    case iconfile::ParseError::kValueOutOfRange:
      return "is damaged: it holds a colour outside 0-15";
    case iconfile::ParseError::kNone:
      break;
  }
  return "is damaged";
}

}  // namespace

std::variant<Options, std::string> ParseArguments(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> names;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      names.push_back(arg);
      continue;
    }
    // "--scale N" and "--scale=N" alike.
    std::string name = arg;
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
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
    } else if (name == "--transparent" && !value) {
      options.render.transparent = true;
    } else if (name == "--scale") {
      const auto text = takeValue();
      if (!text) return UsageError("--scale needs a number");
      const auto scale = ParseNumber(*text, 1, kMaxScale);
      if (!scale) return UsageError("the scale must be a whole number from 1 to 64, not '" + *text + "'");
      options.render.scale = *scale;
    } else if (name == "--area") {
      const auto text = takeValue();
      if (!text) return UsageError("--area needs a size such as 32x32");
      const std::string_view size = *text;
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
  if (options.help || options.version) return options;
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

std::string DefaultOutputName(const std::string& input) {
  return std::filesystem::path(input).replace_extension(".png").string();
}

platform::Image RenderIcon(const iconfile::IconImage& icon, const RenderSettings& settings) {
  const platform::ColourDac dac;  // the registers as graphics mode sets them
  platform::Image image;
  image.width = settings.areaWidth * settings.scale;
  image.height = settings.areaHeight * settings.scale;
  image.channels = settings.transparent ? 4 : 3;
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height * image.channels);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int colour = icon.cells[static_cast<std::size_t>(x / settings.scale)][static_cast<std::size_t>(y / settings.scale)];
      const platform::Rgb rgb = dac.colour8(colour);
      image.pixels.insert(image.pixels.end(), {rgb.r, rgb.g, rgb.b});
      if (settings.transparent) image.pixels.push_back(colour == icon.backColour ? 0 : 255);
    }
  }
  return image;
}

int RunTes2png(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               iconfile::FileOps& fileOps) {
  const auto parsed = ParseArguments(args);
  if (const auto* problem = std::get_if<std::string>(&parsed)) return Fail(err, kExitUsage, *problem);
  const Options& options = std::get<Options>(parsed);
  if (options.help || options.version) {
    errno = 0;
    if (options.help) {
      for (const char* line : kHelp) out << line << '\n';
    } else {
      out << "tes2png (Tesserak) " << TESSERAK_VERSION << '\n';
    }
    out.flush();
    if (out) return kExitWritten;
    const int error = errno;
    return Fail(err, kExitCannotWrite,
                std::string("cannot write to standard output") + (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
  }

  const iconfile::ReadResult read = iconfile::ReadFileBounded(options.input, iconfile::kMaxIconFileSize);
  if (read.status == iconfile::ReadStatus::kCannotOpen) {
    return Fail(err, kExitCannotOpen,
                "cannot open " + options.input + ": " + (read.error == EISDIR ? "it is a folder" : std::strerror(read.error)));
  }
  if (read.status == iconfile::ReadStatus::kDamaged) {
    return Fail(err, kExitDamaged, options.input + " is damaged: not a regular file of at most 1 MiB, or unreadable");
  }
  const iconfile::ParseResult icon = iconfile::Parse(read.bytes);
  if (!icon.ok()) return Fail(err, kExitDamaged, options.input + " " + DamageText(icon.error));

  const std::string output = options.output.empty() ? DefaultOutputName(options.input) : options.output;
  if (iconfile::IsSameFile(options.input, output)) {
    return Fail(err, kExitCannotWrite, "cannot write " + output + ": it is the icon file itself");
  }
  const auto png = platform::EncodePng(RenderIcon(icon.image, options.render));
  if (!png) return Fail(err, kExitCannotWrite, "cannot write " + output + ": the PNG encoder failed");
  const iconfile::WriteResult written = iconfile::WriteFileSafely(output, *png, fileOps);
  if (!written.ok) return Fail(err, kExitCannotWrite, "cannot write " + output + ": " + std::strerror(written.error));
  return kExitWritten;
}

}  // namespace tesserak::tes2png
