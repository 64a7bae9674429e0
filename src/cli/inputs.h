// Reading a tool's input: an icon file read whole, or a picture file opened
// to be read where the decoder needs it; "-" for standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "iconfile/icon_codec.h"

namespace tesserak::cli {

// The name that stands for standard input, and for standard output as an output.
inline constexpr std::string_view kStandardStream = "-";

// How an input shows in messages: its name, or "standard input" for "-".
std::string InputName(const std::string& name);

// The icon file that name gives ("-": the descriptor standardInput), read
// whole, at most 1 MiB (a named pipe to its end), and parsed; or none after
// its failure line (exit code 1 or 2).
std::optional<iconfile::IconImage> ReadIconInput(ReportConsole& console, const std::string& name, int standardInput);

// A picture file opened, for the caller to read and to close: a regular file
// as it is; standard input and a named pipe first copied to a temporary file
// that has no name, so that it is never held in memory whole. At most limit
// bytes (larger: exit code 5); none after its failure line.
struct OpenedInput {
  int fd = -1;
  std::uint64_t size = 0;
};
std::optional<OpenedInput> OpenPictureInput(ReportConsole& console, const std::string& name, std::size_t limit,
                                            int standardInput);

// An input that failed to read after it was opened (exit code 1).
int CannotRead(ReportConsole& console, const std::string& name, int error);

}  // namespace tesserak::cli
