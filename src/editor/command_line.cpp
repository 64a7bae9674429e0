/*
 * Settles the command line before the editor starts: a wrong option, help or version yields an
 * exit code that ends the program, anything else yields the names to open. Splitting the arguments
 * is left to the cli parser, and the text is written here and checked once at the end.
 */
#include "editor/command_line.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "about/about.h"
#include "cli/command_line.h"

namespace tesserak::editor {
namespace {

const char* const kHelp[] = {
    "Usage: tesserak [ICON.TES]",
    "Paints a 40 x 40 icon in the 16 EGA/VGA colours with the mouse, in a window.",
    "",
    "  ICON.TES       the icon file to open at start; one whose name begins with -",
    "                 goes after --, or as ./-NAME",
    "  -h, --help     show this text",
    "  -V, --version  show the version",
    "",
    "Everything else is done with the mouse; see tesserak(1).",
};

const cli::OptionSpec kOptions[] = {cli::kHelpOption, cli::kVersionOption};

}  // namespace

std::optional<int> TakeCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                                   std::vector<std::string>& files) {
  const cli::CommandLine line = cli::ParseCommandLine(args, kOptions);
  if (!line.problem.empty()) {
    err << "tesserak: " << line.problem << " (usage: tesserak [ICON.TES]; tesserak --help)\n";
    return 1;
  }
  bool help = false, version = false;
  // Whatever is not 'h' counts as version, which holds only while kOptions has just these two
  // entries. If both are given, help wins below.
  for (const auto& option : line.options) (option.first == 'h' ? help : version) = true;
  if (!help && !version) {
    files = line.names;
    return std::nullopt;
  }
  errno = 0;
  if (help) {
    for (const char* text : kHelp) out << text << '\n';
  } else {
    for (const std::string& text : about::VersionLines("tesserak", about::Licence::kGplV2)) out << text << '\n';
  }
  // Buffered text may fail only when flushed, so the stream is tested afterwards.
  out.flush();
  if (out) return 0;
  // Saved first, since writing to err may change errno.
  const int error = errno;
  err << "tesserak: cannot write to standard output" << (error != 0 ? std::string(": ") + std::strerror(error) : "")
      << '\n';
  return 1;
}

}  // namespace tesserak::editor
