// The system calls of a safe write, as the program makes them.
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifndef __EMSCRIPTEN__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "fileio/safe_writer.h"

namespace tesserak::fileio {
namespace {

constexpr int kLockRetryMilliseconds = 5;

#ifndef __EMSCRIPTEN__
constexpr int kMaxAttributeTries = 5;
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The whole answer of a call that fills a buffer and fails with ERANGE when
// the buffer has become too small since it asked for the size: a list of
// attribute names, or one attribute's value.
template <class Call>
std::optional<std::vector<char>> Fill(const Call& call) {
  for (int tries = 0; tries < kMaxAttributeTries; ++tries) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    const ssize_t got = call(buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      return buffer;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  errno = ERANGE;
  return std::nullopt;
}
#endif

}  // namespace

int FileOps::create(const std::filesystem::path& path, unsigned mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}
int FileOps::openExisting(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

int FileOps::lock(int fd) {
  // Waiting without a bound could hang on a lock that another program never
  // gives back, or that this process holds through another descriptor.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMilliseconds);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      errno = EWOULDBLOCK;
      return -1;
    }
    ::poll(nullptr, 0, kLockRetryMilliseconds);
  }
}

long FileOps::read(int fd, std::uint8_t* data, std::size_t size) { return ::read(fd, data, size); }
long FileOps::write(int fd, const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); }
int FileOps::truncate(int fd, std::uint64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)); }
int FileOps::sync(int fd) { return ::fsync(fd); }
void FileOps::startWriteback(int fd) {
#ifdef __EMSCRIPTEN__
  (void)fd;  // the page's file system is in memory: nothing to start
#else
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

int FileOps::renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef __EMSCRIPTEN__
  // The web page's file system has neither renameat2 nor hard links, and no
  // other process writes to it: a name free now is still free at the rename.
  struct stat taken {};
  if (::lstat(to.c_str(), &taken) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
#else
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without it: a new hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
#endif
}

int FileOps::remove(const std::filesystem::path& path) { return ::unlink(path.c_str()); }
int FileOps::chmod(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }
int FileOps::chown(int fd, unsigned owner, unsigned group) {
  return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group));
}

#ifdef __EMSCRIPTEN__
// The web page's file system has no extended attributes, so none to copy.
int FileOps::copyAttributes(const std::filesystem::path&, int) { return 0; }
#else
int FileOps::copyAttributes(const std::filesystem::path& from, int to) {
  const char* const source = from.c_str();
  const auto names = Fill([&](char* buffer, std::size_t size) { return ::llistxattr(source, buffer, size); });
  if (!names) return errno == ENOTSUP ? 0 : -1;  // a file system without them has none to copy
  bool accessAcl = false;
  for (const char* name = names->data(); name < names->data() + names->size(); name += std::strlen(name) + 1) {
    const auto value = Fill([&](char* buffer, std::size_t size) { return ::lgetxattr(source, name, buffer, size); });
    if (!value) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return -1;
    }
    if (::fsetxattr(to, name, value->data(), value->size(), 0) != 0) return -1;
    accessAcl = accessAcl || std::strcmp(name, kAccessAcl) == 0;
  }
  // The folder's default ACL may have given the new file one the old lacks.
  if (!accessAcl && ::fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return -1;
  return 0;
}
#endif

FileOps& SystemFileOps() {
  static FileOps ops;
  return ops;
}

}  // namespace tesserak::fileio
