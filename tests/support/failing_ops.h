// File operations for the safe writer that fail at one chosen step, or at
// none until one is chosen.
#pragma once

#include <cerrno>
#include <filesystem>
#include <optional>

#include "fileio/safe_writer.h"

namespace tesserak::testing {

class FailingOps : public fileio::FileOps {
 public:
  std::optional<fileio::WriteStep> failAt;

  int create(const std::filesystem::path& path, unsigned mode) override {
    return fails(fileio::WriteStep::kCreate, EACCES) ? -1 : FileOps::create(path, mode);
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    return fails(fileio::WriteStep::kWrite, ENOSPC) ? -1 : FileOps::write(fd, data, size);
  }
  int sync(int fd) override { return fails(fileio::WriteStep::kSync, EIO) ? -1 : FileOps::sync(fd); }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return fails(fileio::WriteStep::kRename, EXDEV) ? -1 : FileOps::rename(from, to);
  }

 private:
  bool fails(fileio::WriteStep step, int error) const {
    if (failAt != step) return false;
    errno = error;
    return true;
  }
};

}  // namespace tesserak::testing
