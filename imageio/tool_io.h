// What png2tes and tes2ico share on the console: exit codes, the one-line
// failure reports, options through getopt_long, reading the input and
// writing the output safely, never over the input nor over a file that the
// user did not name.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "iconfile/icon_codec.h"
#include "iconfile/safe_file.h"
#include "imageio/source.h"

namespace tesserak::imageio {

enum ExitCode : int {
  kExitWritten = 0,
  kExitCannotOpen = 1,   // the input is missing, unreadable, a folder or not a regular file
  kExitDamaged = 2,      // the input is not of the format read, damaged, or of a kind not read
  kExitCannotWrite = 3,  // the output cannot be written, or is the input
  kExitUsage = 4,        // the command line is wrong
  kExitRefused = 5,      // the picture cannot become an icon as asked (size, --scale, --index)
};

// The options and the file names of a command line, or what is wrong with it.
struct CommandLine {
  std::vector<std::pair<int, std::string>> options;  // getopt_long's value and the option's argument
  std::vector<std::string> names;
  std::string problem;  // empty when the line is well formed
};

// getopt_long over the arguments after the program name: options may come
// before, between and after the names, "--" ends them. shortOptions as
// getopt takes them, without the leading ':'.
CommandLine ParseCommandLine(const std::vector<std::string>& args, std::string_view shortOptions,
                             const struct option* longOptions);

// The -f, --force option every tool takes.
inline constexpr struct option kForceOption = {"force", no_argument, nullptr, 'f'};

// The input name and, when given, the output name; or what is wrong: no
// name, an empty one or more than two. The words name the files in the text.
std::string TakeFileNames(const std::vector<std::string>& names, std::string_view inputWords,
                          std::string_view outputWords, std::string& input, std::string& output);

// The name with its extension replaced (or added).
std::string WithExtension(const std::string& name, std::string_view extension);

// The name a run writes to: the one given, else the input's with the
// extension. A name made from the input's replaces no file unless forced: a
// file of that name is more likely the user's own (trash.png made into
// trash.TES, then back) than an older output.
struct OutputName {
  std::string name;
  bool derived = false;
};
OutputName ChooseOutputName(const std::string& given, const std::string& input, std::string_view extension);

// A whole number in first..last written as plain decimal digits.
std::optional<int> ParseNumber(std::string_view text, int first, int last);

// "WxH" with W and H from 1 to 40.
std::optional<std::pair<int, int>> ParseArea(std::string_view text);

// One run's console: failures as one line "PROGRAM: ..." on err.
class Console {
 public:
  Console(std::string_view program, std::string_view usage, std::ostream& out, std::ostream& err)
      : program_(program), usage_(usage), out_(out), err_(err) {}

  int fail(int code, const std::string& line);
  int usageError(const std::string& problem);
  // Help or version text on out; a failed write (a full disk) is a failure.
  int show(std::span<const char* const> lines);
  // "PROGRAM (Tesserak) VERSION" on out.
  int showVersion(std::string_view version);

  // The whole input file of at most limit bytes, or none after reporting why
  // (exit code in code).
  std::optional<std::vector<std::uint8_t>> readInput(const std::string& name, std::size_t limit, int& code);
  // The same file opened, to be read where it is needed.
  std::unique_ptr<FileSource> openInput(const std::string& name, std::size_t limit, int& code);
  // An input that failed to read after it was opened (exit code 1).
  int cannotRead(const std::string& name, int error);

  // Writes the output unless it is the input file: through the safe writer,
  // which replaces a derived name only when forced; to the open descriptor
  // that a name such as /dev/stdout or /dev/fd/N stands for (out for
  // descriptor 1).
  int writeOutput(const OutputName& output, const std::string& input, std::span<const std::uint8_t> bytes,
                  iconfile::FileOps& fileOps, bool force);

 private:
  int cannotOpen(const std::string& name, iconfile::ReadStatus status, int error, std::size_t limit);

  std::string program_;
  std::string usage_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace tesserak::imageio
