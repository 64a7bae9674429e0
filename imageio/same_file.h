// Whether an output name leads to the input file.
#pragma once

#include <filesystem>

namespace tesserak::imageio {

// True when both names exist and are one file (same device and inode,
// symbolic links followed). An output that does not exist yet is never the
// input.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tesserak::imageio
