// Recovered icons: a new tesserak-recovered-YYYYMMDD-HHMMSS.TES file in the
// current folder, else in the home folder, never over a file. The end on a
// signal writes the icon there; so does the start-up, for the copies that
// editors which did not end normally left behind.
#pragma once

#include <ctime>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "fileio/safe_writer.h"

namespace tesserak::editor {

struct RecoveredFile {
  std::optional<std::filesystem::path> path;  // where the icon went
  std::string failures;                       // why no folder took it, when it went nowhere
};

// Writes the icon file (its bytes, as the codec makes them) through the safe
// writer. The name has the local time; a taken name gets "-2", "-3" and so on.
RecoveredFile WriteRecoveredFile(std::span<const std::uint8_t> iconFile, std::time_t time, fileio::FileOps& ops);

// $HOME, else the home folder of the user's password entry.
std::optional<std::filesystem::path> HomeFolder();

}  // namespace tesserak::editor
