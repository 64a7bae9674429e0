// The editor's working folder in the page, kept in the browser: every write
// the editor finishes there is handed to the page, which writes the folder to
// IndexedDB and shows the files beside the picture.
#pragma once

#include "fileio/safe_writer.h"

namespace tesserak::webapp {

// The folder the page mounts and keeps.
inline constexpr const char* kKeptFolder = "/tesserak";

class KeptFileOps : public fileio::FileOps {
 public:
  int close(int fd) override;
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int remove(const std::filesystem::path& path) override;
};

}  // namespace tesserak::webapp
