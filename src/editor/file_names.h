// The editor's file names: typed in code page 437, opened by their UTF-8 form.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tesserak {

// The path for a name typed in code page 437; none for an empty name or one
// holding a control character (codes 0-31), which no file can have.
std::optional<std::filesystem::path> PathFromCp437(std::string_view name);

}  // namespace tesserak
