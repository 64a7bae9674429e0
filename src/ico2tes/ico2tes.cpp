/*
 * Turns one image of a Windows icon file into an icon file of the editor, from the arguments to
 * the exit code. RunConverter loads the input, checks its header, settles which image is meant,
 * prints that image's size and colours, decodes it and writes the result as its last step, so a
 * refusal before then creates no file. ParseIconIndex judges both the index argument and the
 * answers typed at the prompt. Refusals of the input end through Finish, which ties one message to
 * one exit code.
 */
#include "ico2tes/ico2tes.h"

#include <algorithm>
#include <string>

#include "about/about.h"
#include "fileio/reading.h"
#include "ico2tes/console.h"
#include "ico2tes/ico_decoder.h"
#include "iconfile/icon_codec.h"

namespace tesserak::ico2tes {
namespace {

constexpr std::size_t kMaxAnswerLength = 255;

const char* const kBanner[] = {
    "ICO-to-TES Icon Format Converter (Version 1.0 Release 1999.8)",
    "Written by Qorvin for the Tesserak icon editor.",
    "",
};

const char* const kUsage[] = {
    "Convert 32x32 (or below) Windows icons to 40x40 TES icons.",
    "Support 16 and 256 colors Windows icons.",
    "",
    "Usage: ico2tes filename.ICO [Icon Index]",
    "",
    "Note: For file that contains multiple icons, you may specify",
    "      the icon index number you want to convert at command line.",
    "      Otherwise by default, you will be prompted during conversion.",
    "      Valid numbers for [Icon Index] are from 1 to 65536.",
    "",
    "For further assistance, please e-mail to me <qorvin@tesserak.example>",
    "For inquiries about Tesserak, e-mail to <qorvin@tesserak.example>",
};

// Gives 10 to 15 for letters whatever the base is; ParseIconIndex turns those away itself when it
// reads decimal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void WriteLine(PromptConsole& out, std::string_view line) {
  out.write(line);
  out.write("\n");
}

// Flushes before returning, since the caller ends the run with this code and the line may still be
// waiting in the console's buffer.
int Finish(PromptConsole& out, int code, std::string_view line) {
  WriteLine(out, line);
  out.flush();
  return code;
}

}  // namespace

// The base is settled by the "$" before any digit is read, so "$1F" gives 31 and "1F" gives none
// at the F. A count below the parsed value also gives none: "$1F" needs at least 31 images.
std::optional<std::uint32_t> ParseIconIndex(std::string_view text, std::uint32_t count) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  bool negative = false;
  // The increment inside the index steps past the sign, plus or minus, while the comparison looks
  // at the sign itself.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int base = 10;
  if (pos < text.size() && text[pos] == '$') {
    base = 16;
    ++pos;
  }
  // Blanks, a sign or a "$" with no digit after them are no number; without this check they would
  // go on as the value 0.
  if (pos == text.size()) return std::nullopt;
  // The value sticks at this cap, so a digit string of any length cannot wrap round into the valid
  // range. The cap lies above every 32-bit count, and 16 times it plus 15 still fits 64 bits.
  constexpr std::uint64_t kBeyondAnyIndex = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = HexDigit(text[pos]);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = std::min(value * base + digit, kBeyondAnyIndex);
  }
  if (negative || value < 1 || value > count) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The search for the dot starts after the last separator, so dots in directory names do not cut
// the path: "a.b/icon.v2.ico" becomes "a.b/icon.TES". A name without a dot is kept whole, because
// substr then runs to the end.
std::string OutputNameFor(std::string_view input) {
  const std::size_t lastSeparator = input.find_last_of("\\/:");
  const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  const std::size_t dot = input.find('.', nameStart);
  std::string out(input.substr(0, dot));
  out += ".TES";
  return out;
}

std::string ColourCountText(std::uint16_t bits) {
  // Shifting a 64-bit value by 64 or more is undefined, and the bit count comes straight from the
  // file, so it is checked first. 8 bits give "256".
  if (bits > 63) return "many";
  return std::to_string(std::uint64_t{1} << bits);
}

int RunConverter(const std::vector<std::string>& args, PromptConsole& out, fileio::FileOps& fileOps) {
  // Only as the one argument: any other command line stays as it always was.
  const bool help = args.size() == 1 && args[0] == "--help";
  if (args.size() == 1 && args[0] == "--version") {
    for (const std::string& line : about::VersionLines("ico2tes")) WriteLine(out, line);
    out.flush();
    return kExitConverted;
  }
  for (const char* line : kBanner) WriteLine(out, line);
  if (args.empty() || help) {
    for (const char* line : kUsage) WriteLine(out, line);
    out.flush();
    return help ? kExitConverted : kExitUsage;
  }
  const std::string& inputName = args[0];
  const std::string damaged = "Error: Damaged or truncated Windows icon file - " + inputName;

  // The whole input is read and checked before any output exists.
  const fileio::ReadResult input = fileio::ReadFileBounded(inputName, kMaxIcoFileSize);
  if (input.status == fileio::ReadStatus::kCannotOpen) {
    return Finish(out, kExitCannotOpen, "Error: Unable to open file - " + inputName);
  }
  if (input.status == fileio::ReadStatus::kDamaged) return Finish(out, kExitDamaged, damaged);
  // A view, not a copy: the decoding below reads through it, so input has to stay alive and
  // unchanged until the end of the run.
  const FileBytes file(input.bytes);

  const std::optional<IcoHeader> header = ReadIcoHeader(file);
  if (!header) return Finish(out, kExitDamaged, damaged);
  if (header->type != 1) return Finish(out, kExitNotAnIcon, "Error: This is not a Windows icon file.");

  // With a count of 0 or 1 the first entry is taken without a question, and a second argument is
  // not looked at. DescribeImage still checks that this entry exists in the file.
  std::uint32_t index = 1;
  if (header->count > 1) {
    const std::string count = std::to_string(header->count);
    if (args.size() >= 2) {
      const std::optional<std::uint32_t> chosen = ParseIconIndex(args[1], header->count);
      if (!chosen) return Finish(out, kExitBadIndex, "Invalid input for icon index number - " + args[1]);
      index = *chosen;
    } else {
      WriteLine(out, "There are " + count + " icons in " + inputName);
      for (;;) {
        out.write("Please specify which icon you want to convert (1-" + count + "): ");
        // The prompt has no line end and may still be buffered, so it must be handed on before
        // readLine waits for the answer.
        out.flush();
        const std::optional<std::string> answer = out.readLine(kMaxAnswerLength);
        // The end of input has to leave the loop, since asking again could bring no answer. An
        // answer that is no valid index, an empty line included, only repeats the prompt.
        if (!answer) {
          out.write("\n");
          return Finish(out, kExitBadIndex, "Error: No icon index given.");
        }
        if (const std::optional<std::uint32_t> chosen = ParseIconIndex(*answer, header->count)) {
          index = *chosen;
          break;
        }
      }
      out.write("\n");
    }
  }

  const std::optional<ImageDescription> image = DescribeImage(file, index);
  if (!image) return Finish(out, kExitDamaged, damaged);
  WriteLine(out, "Size:  " + std::to_string(static_cast<int>(image->width)) + " x " +
                     std::to_string(static_cast<int>(image->height)));
  WriteLine(out, "Color: " + std::to_string(image->bitCount) + " bit (" + ColourCountText(image->bitCount) + " colors)");
  out.write("\n");
  // Checked after the two lines above, so that a refused image still has its size and colour depth
  // shown.
  if (!IsSupported(*image)) return Finish(out, kExitUnsupported, "Error: Invalid or unsupported Windows icon format.");

  const std::optional<iconfile::IconCells> cells = DecodeImage(file, *image);
  if (!cells) return Finish(out, kExitDamaged, damaged);

  const std::string outputName = OutputNameFor(inputName);
  const std::string cannotCreate = "Error: Unable to create file - " + outputName;
  // An input already named "x.TES" gives itself as the output name; stopping here keeps the source
  // from being overwritten.
  if (fileio::IsSameFile(inputName, outputName)) return Finish(out, kExitCannotCreate, cannotCreate);
  const std::vector<std::uint8_t> iconFile = iconfile::Serialize(0, *cells);
  if (!fileio::WriteFileSafely(outputName, iconFile, fileOps).ok) {
    return Finish(out, kExitCannotCreate, cannotCreate);
  }
  return Finish(out, kExitConverted, "Conversion completed - " + outputName);
}

}  // namespace tesserak::ico2tes
