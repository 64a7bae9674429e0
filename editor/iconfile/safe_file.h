// Files by name: code page 437 names opened by their UTF-8 form, bounded
// reading, and safe writing (a temporary file synced and renamed over the
// target), with a seam for injecting failures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesserak::iconfile {

// The path for a name typed in code page 437; none for an empty name or one
// holding a control character (codes 0-31), which no file can have.
std::optional<std::filesystem::path> PathFromCp437(std::string_view name);

// The largest icon file the editor reads: a valid one is 1714 bytes plus any
// stray bytes its lines carry.
inline constexpr std::size_t kMaxIconFileSize = 1024 * 1024;

enum class ReadStatus {
  kOk,
  kCannotOpen,  // missing, no access, a folder, or an unusable name
  kDamaged,     // larger than the limit, a device or a pipe, or a read error
};

struct ReadResult {
  ReadStatus status = ReadStatus::kCannotOpen;
  // For kCannotOpen: the errno, EISDIR for a folder. For kDamaged: EFBIG when
  // larger than the limit, the errno of a failed read, 0 for a device.
  int error = 0;
  std::vector<std::uint8_t> bytes;
};

// What a name that leads to a pipe gives.
enum class PipeReading {
  kRefuse,  // damaged, and never opened: nothing waits for a writer
  kRead,    // read to its end, waiting for a writer and data as any reader does
};

// Reads a whole regular file of at most limit bytes, or a named pipe when
// pipes is kRead.
ReadResult ReadFileBounded(const std::filesystem::path& path, std::size_t limit,
                           PipeReading pipes = PipeReading::kRefuse);

// Reads an open file, pipe or device to its end, waiting for data as needed,
// but never more than limit + 1 bytes: more than limit is damaged.
ReadResult ReadStreamBounded(int fd, std::size_t limit);

// Whether two names lead to one existing file (same device and inode, after
// following links).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The same for an open file, such as standard input redirected from a file.
bool IsSameFile(int fd, const std::filesystem::path& b);

// The steps of a safe write, for reports and for injected failures. kOpen,
// kRead and kTruncate belong to the rewrite in place only.
enum class WriteStep { kCreate, kWrite, kSync, kClose, kRename, kOpen, kRead, kTruncate };

// The system calls of a safe write. Tests override them to fail at any step.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // A new temporary file; fd or -1 (errno set).
  virtual int create(const std::filesystem::path& path, unsigned mode);
  // The existing file, to be rewritten in place; fd or -1 (errno set).
  virtual int openExisting(const std::filesystem::path& path);
  virtual long read(int fd, std::uint8_t* data, std::size_t size);
  virtual long write(int fd, const std::uint8_t* data, std::size_t size);
  // Empties an open file and moves to its start.
  virtual int truncate(int fd);
  virtual int sync(int fd);
  virtual int close(int fd);
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
  virtual int remove(const std::filesystem::path& path);
  // Sets the permission bits of an open file exactly (no umask).
  virtual int chmod(int fd, unsigned mode);
  virtual int chown(int fd, unsigned owner, unsigned group);
};
FileOps& SystemFileOps();

// The largest old file a rewrite in place keeps in memory to put back.
inline constexpr std::size_t kMaxRewrittenFileSize = 16 * 1024 * 1024;

struct WriteResult {
  bool ok = false;
  WriteStep failedStep = WriteStep::kCreate;  // when !ok
  int error = 0;                              // errno when !ok; EINTR when a signal came
  bool inPlace = false;                       // the file was (to be) rewritten in place
  bool oldContentLost = false;                // in place: the old content could not be put back
};

// Writes data to a new temporary file beside the target, syncs it, gives it
// the old file's owner, group and permission bits and renames it over the
// target. Where that would change the file in other ways, the file is
// rewritten in place instead: when the folder cannot take a new file, the file
// has more than one link, or its owner or group cannot be given to the new
// file. In place, the old content is read first (at most
// kMaxRewrittenFileSize), the file is emptied, written and synced with
// SIGINT, SIGTERM and SIGHUP held back, and on a failure the old content is
// written back.
//
// A symbolic link is written through to its target. On any failure the old
// file stays as it was and no temporary file is left. An existing target that
// is not a regular file (a folder, a device) is never replaced: that fails at
// kCreate.
//
// While the temporary file exists, SIGINT, SIGTERM and SIGHUP remove it, then
// go to the handling they had before (a process that ignored them still
// does): by default the process ends by the signal; when a handler of the
// program's returns, the write fails with EINTR, with the old file and the
// handlers as they were. One write at a time: writes from several threads
// take turns (the signals are best blocked in all threads but one).
WriteResult WriteFileSafely(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                            FileOps& ops = SystemFileOps());

}  // namespace tesserak::iconfile
