// Who makes Tesserak, its version and its licence, as every program's
// --version shows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tesserak::about {

enum class Licence {
  kGplV2OrLater,  // the tools
  kGplV2,         // the editor as built: it holds a font under version 2 only
};

std::string_view Version();

// The --version text in the GNU form: "PROGRAM (Tesserak) VERSION", the
// copyright line, the licence line and the two lines on free software and
// warranty.
std::vector<std::string> VersionLines(std::string_view program, Licence licence = Licence::kGplV2OrLater);

}  // namespace tesserak::about
