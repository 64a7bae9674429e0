/*
 * Failure lines and normal output take separate paths. A failure ends in fail, which records its
 * code, while help and version text goes to out_ and is judged once, by finishOutput, so that a
 * failed write is reported like other failures.
 */
#include "cli/console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "about/about.h"

namespace tesserak::cli {

int ReportConsole::fail(int code, const std::string& line) {
  // A milder failure later cannot lower it: 5 and then 1 leaves 5.
  highest_ = std::max(highest_, code);
  const std::string text = program_ + ": " + line + "\n";
  if (held_) {
    *held_ += text;
  } else {
    print(text);
  }
  return code;
}

void ReportConsole::print(const std::string& text) {
  err_ << text;
  err_.flush();
}

int ReportConsole::usageError(const std::string& problem) {
  return fail(kExitUsage, problem + " (usage: " + usage_ + ")");
}

int ReportConsole::finishOutput() {
  out_.flush();
  if (out_) return kExitWritten;
  const int error = errno;
  return fail(kExitCannotWrite,
              "cannot write to standard output" + (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
}

int ReportConsole::show(std::span<const char* const> lines) {
  // Cleared so that finishOutput does not give an older error as the reason.
  errno = 0;
  for (const char* line : lines) out_ << line << '\n';
  return finishOutput();
}

int ReportConsole::showVersion() {
  errno = 0;
  for (const std::string& line : about::VersionLines(program_)) out_ << line << '\n';
  return finishOutput();
}

}  // namespace tesserak::cli
