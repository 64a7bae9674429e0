// The safe writer's parts that its single writes and its batches share: the
// signal guard that removes temporary files, the rewrite in place, and
// writing all of a buffer. Not for use outside the safe writer.
#pragma once

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <span>

#include "fileio/safe_writer.h"

namespace tesserak::fileio::steps {

// How many temporary files may exist at once: one for a single write, up to
// kBatchFiles for a batch.
inline constexpr std::size_t kTempSlots = kBatchFiles;

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// The cleanup handler on the signals that are not ignored, for as long as
// temporary files exist: it removes every one, gives the signal back to the
// handling it had and raises it again.
class TempFileGuard {
 public:
  TempFileGuard();
  ~TempFileGuard() { restore(); }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  // Whether the path fits the handler's buffer.
  static bool fits(const std::filesystem::path& temp);
  // The file at temp now exists in slot (signals held).
  static void created(std::size_t slot, const std::filesystem::path& temp);
  // It is gone: renamed or removed (signals held).
  static void gone(std::size_t slot);
  bool interrupted() const;
  // The handlers as they were.
  void restore();

 private:
  bool installed_[3] = {};
};

// Writes all of data at the file's position; false with errno set.
bool WriteAll(FileOps& ops, int fd, std::span<const std::uint8_t> data);

// The file's new content written over its old one, which is put back on a
// failure; locked, cut to length and synced.
WriteResult RewriteInPlace(const std::filesystem::path& target, std::span<const std::uint8_t> data, FileOps& ops);

}  // namespace tesserak::fileio::steps
