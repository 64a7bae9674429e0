// Bounded reading: a whole file, pipe or device read or copied, never more
// than a limit; and whether two names lead to one file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tesserak::fileio {

enum class ReadStatus {
  kOk,
  kCannotOpen,   // missing, no access, a folder, or an unusable name
  kDamaged,      // larger than the limit, a device or a pipe, or a read error
  kCannotWrite,  // a copy's destination took no more (CopyStreamBounded)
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

// A file opened as ReadFileBounded opens it, for the caller to read and to
// close.
struct OpenedFile {
  ReadStatus status = ReadStatus::kCannotOpen;
  int error = 0;            // as in ReadResult
  int fd = -1;              // when kOk
  bool regular = false;     // a regular file, not a named pipe
  std::uint64_t size = 0;   // of a regular file, when opened
};
OpenedFile OpenFileBounded(const std::filesystem::path& path, std::size_t limit,
                           PipeReading pipes = PipeReading::kRefuse);

// Reads an open file, pipe or device to its end, waiting for data as needed,
// but never more than limit + 1 bytes: more than limit is damaged.
ReadResult ReadStreamBounded(int fd, std::size_t limit);

// Copies an open file, pipe or device from its position to its end into the
// open file to, waiting for data as needed, but never more than limit + 1
// bytes: more than limit is damaged (EFBIG).
struct CopyResult {
  ReadStatus status = ReadStatus::kOk;
  int error = 0;
  std::uint64_t size = 0;  // the bytes copied
};
CopyResult CopyStreamBounded(int from, int to, std::size_t limit);

// Whether two names lead to one existing file (same device and inode, after
// following links).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// The same for an open file, such as standard input redirected from a file.
bool IsSameFile(int fd, const std::filesystem::path& b);

}  // namespace tesserak::fileio
