// Bounded reading and whether two names are one file.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fileio/reading.h"

namespace tesserak::fileio {
namespace {

// One read of fd that waits for data first: a pipe opened without blocking
// reads as ended until its writer comes. The bytes read, 0 at the end, -1
// with errno set.
long WaitAndRead(int fd, std::uint8_t* data, std::size_t size) {
  for (;;) {
    struct pollfd ready {fd, POLLIN, 0};
    if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
    const ssize_t got = ::read(fd, data, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return got;
  }
}

// Reads fd to its end into result, at most limit + 1 bytes, starting with room
// for expected.
void ReadToEnd(int fd, std::size_t limit, std::size_t expected, ReadResult& result) {
  std::vector<std::uint8_t>& bytes = result.bytes;
  bytes.resize(std::min(limit, expected) + 1);
  result.status = ReadStatus::kOk;
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > limit) break;
      bytes.resize(std::min(limit + 1, filled * 2 + 4096));
    }
    const long got = WaitAndRead(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      result.status = ReadStatus::kDamaged;
      result.error = errno;
      break;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (result.status == ReadStatus::kOk && filled > limit) {
    result.status = ReadStatus::kDamaged;
    result.error = EFBIG;
  }
  bytes.resize(result.status == ReadStatus::kOk ? filled : 0);
}

}  // namespace

OpenedFile OpenFileBounded(const std::filesystem::path& path, std::size_t limit, PipeReading pipes) {
  OpenedFile result;
  const auto classify = [&](const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
      result.error = EISDIR;
      return ReadStatus::kCannotOpen;
    }
    if (S_ISFIFO(info.st_mode) && pipes == PipeReading::kRead) return ReadStatus::kOk;
    if (!S_ISREG(info.st_mode)) return ReadStatus::kDamaged;
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
      result.error = EFBIG;
      return ReadStatus::kDamaged;
    }
    return ReadStatus::kOk;
  };

  // Look before opening, so that devices (and pipes, unless asked for) are
  // never opened.
  struct stat info {};
  if (path.empty()) {
    result.error = ENOENT;
    return result;
  }
  if (::stat(path.c_str(), &info) != 0) {
    result.error = errno;
    return result;
  }
  result.status = classify(info);
  if (result.status != ReadStatus::kOk) return result;

  // Without blocking: opening a pipe would wait for a writer, a device may
  // wait too.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.status = ReadStatus::kCannotOpen;
    result.error = errno;
    return result;
  }
  // The name may have been given to another file in between.
  if (::fstat(fd, &info) != 0) {
    result.status = ReadStatus::kDamaged;
    result.error = errno;
  } else {
    result.status = classify(info);
  }
  if (result.status != ReadStatus::kOk) {
    ::close(fd);
    return result;
  }
  result.fd = fd;
  result.regular = S_ISREG(info.st_mode);
  result.size = result.regular ? static_cast<std::uint64_t>(info.st_size) : 0;
  return result;
}

ReadResult ReadFileBounded(const std::filesystem::path& path, std::size_t limit, PipeReading pipes) {
  const OpenedFile file = OpenFileBounded(path, limit, pipes);
  ReadResult result;
  result.status = file.status;
  result.error = file.error;
  if (file.status != ReadStatus::kOk) return result;
  ReadToEnd(file.fd, limit, static_cast<std::size_t>(file.size), result);
  ::close(file.fd);
  return result;
}

ReadResult ReadStreamBounded(int fd, std::size_t limit) {
  ReadResult result;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.error = errno;
    return result;
  }
  if (S_ISDIR(info.st_mode)) {
    result.error = EISDIR;
    return result;
  }
  ReadToEnd(fd, limit, S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0, result);
  return result;
}

CopyResult CopyStreamBounded(int from, int to, std::size_t limit) {
  CopyResult result;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (;;) {
    const long got = WaitAndRead(from, buffer.data(), buffer.size());
    if (got < 0) return {ReadStatus::kDamaged, errno, result.size};
    if (got == 0) return result;
    result.size += static_cast<std::uint64_t>(got);
    if (result.size > limit) return {ReadStatus::kDamaged, EFBIG, result.size};
    for (long written = 0; written < got;) {
      const ssize_t put = ::write(to, buffer.data() + written, static_cast<std::size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return {ReadStatus::kCannotWrite, put < 0 ? errno : EIO, result.size};
      written += put;
    }
  }
}

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool IsSameFile(int fd, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(fd, &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace tesserak::fileio
