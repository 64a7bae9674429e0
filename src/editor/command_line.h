// tesserak's command line, read before graphics start: --help and --version
// answer and end the program, "--" lets a name that begins with a dash be
// the icon file.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tesserak::editor {

// The names to hand to Editor::Run in files, or the exit code when the
// program ends here: 0 after the help or version text on out, 1 after one
// line on err for a wrong option or a text that could not be written.
std::optional<int> TakeCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                                   std::vector<std::string>& files);

}  // namespace tesserak::editor
