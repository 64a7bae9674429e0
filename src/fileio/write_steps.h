// The safe writer's parts that its single writes and its batches share: the
// signal guard that removes temporary files, the rewrite in place, and
// writing all of a buffer. Not for use outside the safe writer.
#pragma once

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>

#include "endsignals/end_signals.h"
#include "fileio/safe_writer.h"

namespace tesserak::fileio::steps {

// How many temporary files may exist at once: one for a single write, up to
// kBatchFiles for a batch.
inline constexpr std::size_t kTempSlots = kBatchFiles;

// For as long as temporary files exist, the end signals' first clean-up: it
// removes every one, and the signal goes on to what comes after (see
// end_signals.h): a signal ignored stays ignored, and a write it interrupts
// fails.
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
  // No longer told of the signals.
  void restore();

 private:
  std::optional<endsignals::Listening> listening_;
};

// Writes all of data at the file's position; false with errno set.
bool WriteAll(FileOps& ops, int fd, std::span<const std::uint8_t> data);

// The file's new content written over its old one, which is put back on a
// failure; locked, cut to length and synced.
WriteResult RewriteInPlace(const std::filesystem::path& target, std::span<const std::uint8_t> data, FileOps& ops);

}  // namespace tesserak::fileio::steps
