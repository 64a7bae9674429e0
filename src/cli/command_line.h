// The command lines of the tools: one getopt_long parser over a table of
// options, with messages that name what was wrong, and the numbers and
// areas the options take.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesserak::cli {

// An option as the tools take it: "--name", "--name VALUE" or
// "--name=VALUE", and "-L" / "-L VALUE" / "-LVALUE" for a letter.
struct OptionSpec {
  const char* name;
  char letter;        // 0 for none
  const char* value;  // what the value is, as in "--scale needs a number"; nullptr when it takes none
  int code;           // what the parser reports it by: its letter, or a number from 256
};

// The options every tool takes.
inline constexpr OptionSpec kHelpOption = {"help", 'h', nullptr, 'h'};
inline constexpr OptionSpec kVersionOption = {"version", 'V', nullptr, 'V'};
inline constexpr OptionSpec kForceOption = {"force", 'f', nullptr, 'f'};
inline constexpr OptionSpec kOutputDirOption = {"output-dir", 'o', "a folder", 'o'};
inline constexpr OptionSpec kQuietOption = {"quiet", 'q', nullptr, 'q'};
// Those of tes2png, png2tes and tes2ico beside their own (TakeCommonOption).
inline constexpr OptionSpec kCommonOptions[] = {kOutputDirOption, kForceOption, kQuietOption, kHelpOption,
                                                kVersionOption};

struct CommandLine {
  std::vector<std::pair<int, std::string>> options;  // each option's code and value, in order
  std::vector<std::string> names;                    // the other arguments, in order
  std::string problem;                               // empty when the line is well formed
};

// The arguments after the program name through getopt_long: options may
// come before, between and after the names (also under POSIXLY_CORRECT),
// "--" ends them, and a long option may be shortened to any beginning that
// only it has.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> options);
// The same over a tool's own options followed by kCommonOptions.
CommandLine ParseToolCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> own);

// A whole number from first to last written in decimal digits alone; leading
// zeros are taken, as many as are written.
std::optional<int> ParseNumber(std::string_view text, int first, int last);

// "WxH" with W and H from 1 to 40.
std::optional<std::pair<int, int>> ParseArea(std::string_view text);

}  // namespace tesserak::cli
