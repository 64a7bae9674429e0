// ico2tes: one image of a Windows icon file into an icon file of the editor.
// The whole run is a function over its arguments, console streams and file
// operations, so that tests and fuzzers drive it in-process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/safe_writer.h"

namespace tesserak::ico2tes {

class PromptConsole;

enum ExitCode : int {
  kExitConverted = 0,
  kExitCannotOpen = 1,
  kExitUnsupported = 2,
  kExitCannotCreate = 3,
  kExitDamaged = 4,
  kExitNotAnIcon = 253,
  kExitBadIndex = 254,
  kExitUsage = 255,
};

// The largest input read; larger ones are refused as damaged.
inline constexpr std::size_t kMaxIcoFileSize = 64 * 1024 * 1024;

// An image index typed as blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, with nothing after; accepted only in 1..count.
std::optional<std::uint32_t> ParseIconIndex(std::string_view text, std::uint32_t count);

// The output name for an input name: its directory part (up to the last "\",
// "/" or ":"), its name up to the first "." after that, and ".TES".
std::string OutputNameFor(std::string_view input);

// 2 to the power of bits in decimal, or "many" past 63 bits.
std::string ColourCountText(std::uint16_t bits);

// The run, with the arguments after the program name; returns the exit code.
// Its text is flushed to the console at each prompt and before it returns.
// "--help" or "--version" as the one argument shows the banner and usage
// text, or the version alone, with exit code 0.
int RunConverter(const std::vector<std::string>& args, PromptConsole& console,
                 fileio::FileOps& fileOps = fileio::SystemFileOps());
// The same over streams (ico2tes/stream_console.cpp).
int RunConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 fileio::FileOps& fileOps = fileio::SystemFileOps());

}  // namespace tesserak::ico2tes
