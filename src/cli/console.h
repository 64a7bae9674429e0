// One run of a tool on the console: its exit codes, its one-line failure
// reports on standard error, help and version on standard output.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace tesserak::cli {

enum ExitCode : int {
  kExitWritten = 0,
  kExitCannotOpen = 1,   // the input is missing, unreadable, a folder, or of a kind not opened
  kExitDamaged = 2,      // the input is not of the format read, damaged, or of a kind not read
  kExitCannotWrite = 3,  // the output cannot be written, or is the input, or its derived name is taken
  kExitUsage = 4,        // the command line is wrong
  kExitRefused = 5,      // the picture cannot become an icon as asked (png2tes)
};

// Reports, never questions: tes2png, png2tes and tes2ico ask nothing, so
// their console is C++ streams with each failure one line prefixed by the
// program's name. (ico2tes's PromptConsole asks for an image and prints
// its specified text without the streams.)
class ReportConsole {
 public:
  ReportConsole(std::string_view program, std::string_view usage, std::ostream& out, std::ostream& err)
      : program_(program), usage_(usage), out_(out), err_(err) {}

  // "PROGRAM: line" on err (or held, see holdLinesIn); returns code, and
  // remembers the highest code met.
  int fail(int code, const std::string& line);
  int usageError(const std::string& problem);
  // Help lines on out; a failed write (a full disk) is a failure.
  int show(std::span<const char* const> lines);
  // The version in the GNU form on out.
  int showVersion();
  // Finishes what was written to out: 0, or the failure "cannot write to
  // standard output: reason".
  int finishOutput();

  // From now on the lines of fail go to the end of held instead of err, or
  // to err again for nullptr: a run over many files prints each file's lines
  // in the files' order, also when a write's result comes later.
  void holdLinesIn(std::string* held) { held_ = held; }
  std::string* heldLines() const { return held_; }
  void print(const std::string& text);

  int highest() const { return highest_; }
  std::ostream& out() { return out_; }
  const std::string& program() const { return program_; }

 private:
  std::string program_;
  std::string usage_;
  std::ostream& out_;
  std::ostream& err_;
  std::string* held_ = nullptr;
  int highest_ = kExitWritten;
};

}  // namespace tesserak::cli
