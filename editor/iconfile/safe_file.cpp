#include "iconfile/safe_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>
#include <system_error>

#include "codepage/codepage.h"

namespace tesserak::iconfile {
namespace {

constexpr int kMaxSymlinkHops = 40;
constexpr int kMaxTempNameTries = 100;
constexpr std::size_t kMaxTempStemBytes = 100;
constexpr unsigned kNewFileMode = 0666;  // the umask applies

// A short name part that no other writer is likely to pick at the same time.
std::string UniqueSuffix() {
  static std::uint64_t counter = 0;
  std::uint64_t mix = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL;
  mix ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  mix += ++counter * 0xBF58476D1CE4E5B9ULL;
  mix ^= mix >> 31;
  constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    out += kDigits[mix % kDigits.size()];
    mix /= kDigits.size();
  }
  return out;
}

// The start of a file name, cut so that a temporary name built from it stays
// well inside the system's name length; never cut inside a UTF-8 sequence.
std::string TempStem(const std::string& name) {
  if (name.size() <= kMaxTempStemBytes) return name;
  std::size_t cut = kMaxTempStemBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// The file a write to path ends in: symbolic links followed to their target,
// also when that target does not exist yet.
std::filesystem::path FollowLinks(std::filesystem::path path, int& error) {
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (hops >= kMaxSymlinkHops) {
      error = ELOOP;
      return path;
    }
    std::error_code ec;
    std::filesystem::path link = std::filesystem::read_symlink(path, ec);
    if (ec) {
      error = ec.value();
      return path;
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
}

WriteResult Failure(WriteStep step, int error) { return {false, step, error}; }

// Reads fd to its end into result, at most limit + 1 bytes, starting with room
// for expected. Each read waits for data first: a pipe opened without
// blocking reads as ended until its writer comes.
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
    struct pollfd ready {fd, POLLIN, 0};
    if (::poll(&ready, 1, -1) < 0 && errno != EINTR) {
      result.status = ReadStatus::kDamaged;
      result.error = errno;
      break;
    }
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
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

std::optional<std::filesystem::path> PathFromCp437(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32) return std::nullopt;
  }
  return std::filesystem::path(codepage::Cp437ToUtf8(name));
}

ReadResult ReadFileBounded(const std::filesystem::path& path, std::size_t limit, PipeReading pipes) {
  ReadResult result;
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
  if (result.status == ReadStatus::kOk) {
    ReadToEnd(fd, limit, S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0, result);
  }
  ::close(fd);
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

int FileOps::create(const std::filesystem::path& path, unsigned mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}
int FileOps::openExisting(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}
long FileOps::read(int fd, std::uint8_t* data, std::size_t size) { return ::read(fd, data, size); }
long FileOps::write(int fd, const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); }
int FileOps::truncate(int fd) {
  if (::ftruncate(fd, 0) != 0) return -1;
  return ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : -1;
}
int FileOps::sync(int fd) { return ::fsync(fd); }
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}
int FileOps::remove(const std::filesystem::path& path) { return ::unlink(path.c_str()); }
int FileOps::chmod(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }
int FileOps::chown(int fd, unsigned owner, unsigned group) {
  return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group));
}

FileOps& SystemFileOps() {
  static FileOps ops;
  return ops;
}

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kCleanupSignals);

// What the signal handler sees: the temporary file's path in a fixed buffer,
// and whether it still has to be removed.
char gTempPath[PATH_MAX];
volatile std::sig_atomic_t gTempExists = 0;
volatile std::sig_atomic_t gInterrupted = 0;
struct sigaction gPrevious[kSignalCount];

// Removes the temporary file, gives the signal back to the handling it had
// and raises it again; it is delivered as soon as this returns.
void RemoveTempAndResignal(int signal) {
  const int savedErrno = errno;
  if (gTempExists != 0) {
    ::unlink(gTempPath);
    gTempExists = 0;
  }
  gInterrupted = 1;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kCleanupSignals[i] == signal) ::sigaction(signal, &gPrevious[i], nullptr);
  }
  ::raise(signal);
  errno = savedErrno;
}

sigset_t CleanupSignalSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int signal : kCleanupSignals) ::sigaddset(&set, signal);
  return set;
}

// Holds the cleanup signals back for its lifetime.
class HeldSignals {
 public:
  HeldSignals() {
    const sigset_t set = CleanupSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// The cleanup handler on the signals that are not ignored, for the life of
// one temporary file.
class TempFileGuard {
 public:
  TempFileGuard() {
    const HeldSignals held;
    gTempExists = 0;
    gInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = RemoveTempAndResignal;
    action.sa_mask = CleanupSignalSet();
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      installed_[i] = ::sigaction(kCleanupSignals[i], nullptr, &gPrevious[i]) == 0 &&
                      gPrevious[i].sa_handler != SIG_IGN &&
                      ::sigaction(kCleanupSignals[i], &action, nullptr) == 0;
    }
  }
  ~TempFileGuard() { restore(); }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  // Whether the path fits the handler's buffer.
  static bool fits(const std::filesystem::path& temp) { return temp.native().size() < sizeof gTempPath; }
  // The file at temp now exists (signals held).
  static void created(const std::filesystem::path& temp) {
    std::memcpy(gTempPath, temp.c_str(), temp.native().size() + 1);
    gTempExists = 1;
  }
  // It is gone: renamed or removed (signals held).
  static void gone() { gTempExists = 0; }
  bool interrupted() const { return gInterrupted != 0; }

  // The handlers as they were (signals held: a waiting signal then goes
  // straight to them).
  void restore() {
    const HeldSignals held;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
      if (installed_[i]) ::sigaction(kCleanupSignals[i], &gPrevious[i], nullptr);
      installed_[i] = false;
    }
  }

 private:
  bool installed_[kSignalCount] = {};
};

// Writes all of data at the file's position; false with errno set.
bool WriteAll(FileOps& ops, int fd, std::span<const std::uint8_t> data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const long got = ops.write(fd, data.data() + written, data.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(got);
  }
  return true;
}

// The file's new content written over its old one, which is put back on a
// failure.
WriteResult RewriteInPlace(const std::filesystem::path& target, std::span<const std::uint8_t> data, FileOps& ops) {
  WriteResult result;
  result.inPlace = true;
  const auto fail = [&](WriteStep step, int error) {
    result.failedStep = step;
    result.error = error;
    return result;
  };
  const int fd = ops.openExisting(target);
  if (fd < 0) return fail(WriteStep::kOpen, errno);
  const auto failOpen = [&](WriteStep step, int error) {
    ops.close(fd);
    return fail(step, error);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failOpen(WriteStep::kOpen, errno);
  if (!S_ISREG(info.st_mode)) return failOpen(WriteStep::kOpen, EINVAL);
  if (static_cast<std::uint64_t>(info.st_size) > kMaxRewrittenFileSize) return failOpen(WriteStep::kRead, EFBIG);

  std::vector<std::uint8_t> old(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == old.size()) {
      if (filled > kMaxRewrittenFileSize) return failOpen(WriteStep::kRead, EFBIG);
      old.resize(std::min(kMaxRewrittenFileSize + 1, filled * 2));
    }
    const long got = ops.read(fd, old.data() + filled, old.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failOpen(WriteStep::kRead, errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  old.resize(filled);

  // A signal now would leave the file half written: it waits until the file
  // is whole again, new or old.
  const HeldSignals held;
  const auto putBack = [&](WriteStep step) {
    const int error = errno;
    result.oldContentLost = ops.truncate(fd) != 0 || !WriteAll(ops, fd, old) || ops.sync(fd) != 0;
    return failOpen(step, error);
  };
  if (ops.truncate(fd) != 0) return putBack(WriteStep::kTruncate);
  if (!WriteAll(ops, fd, data)) return putBack(WriteStep::kWrite);
  if (ops.sync(fd) != 0) return putBack(WriteStep::kSync);
  // Synced: the new content is on the disk whatever close says.
  ops.close(fd);
  result.ok = true;
  return result;
}

}  // namespace

WriteResult WriteFileSafely(const std::filesystem::path& path, std::span<const std::uint8_t> data, FileOps& ops) {
  // The signal handler's state is for one temporary file at a time.
  static std::mutex writing;
  const std::lock_guard oneAtATime(writing);
  int error = 0;
  const std::filesystem::path target = FollowLinks(path, error);
  if (error != 0) return Failure(WriteStep::kCreate, error);
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return Failure(WriteStep::kCreate, EISDIR);

  const std::filesystem::path dir = target.parent_path();
  const std::filesystem::path dirName = dir.empty() ? std::filesystem::path(".") : dir;
  unsigned mode = kNewFileMode;
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists) {
    if (S_ISDIR(info.st_mode)) return Failure(WriteStep::kCreate, EISDIR);
    if (!S_ISREG(info.st_mode)) return Failure(WriteStep::kCreate, EINVAL);
    // A file that could not be opened for writing is not replaced either.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Failure(WriteStep::kCreate, errno);
    mode = static_cast<unsigned>(info.st_mode) & 0777;
    // A new file would cut the other links, or could not be made at all.
    if (info.st_nlink > 1 || ::faccessat(AT_FDCWD, dirName.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return RewriteInPlace(target, data, ops);
    }
  }

  TempFileGuard guard;
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < kMaxTempNameTries; ++attempt) {
    std::string tempName = ".";
    tempName += TempStem(name);
    tempName += ".tmp-";
    tempName += UniqueSuffix();
    temp = dir / tempName;
    if (!TempFileGuard::fits(temp)) return Failure(WriteStep::kCreate, ENAMETOOLONG);
    const HeldSignals held;
    fd = ops.create(temp, mode);
    if (fd >= 0) {
      TempFileGuard::created(temp);
      break;
    }
    if (errno != EEXIST) break;
  }
  if (fd < 0) return Failure(WriteStep::kCreate, errno);

  // Undo what was done so far, keeping the errno of the failed step (EINTR
  // when a signal came).
  const auto abandon = [&](WriteStep step, bool open) {
    const int failure = guard.interrupted() ? EINTR : errno;
    if (open) ops.close(fd);
    const HeldSignals held;
    ops.remove(temp);
    TempFileGuard::gone();
    guard.restore();
    return Failure(step, failure);
  };

  if (exists) {
    // Another owner or group cannot be given to a new file by this user: the
    // old one is kept by rewriting it.
    if (ops.chown(fd, info.st_uid, info.st_gid) != 0) {
      abandon(WriteStep::kCreate, true);
      return RewriteInPlace(target, data, ops);
    }
    if (ops.chmod(fd, mode) != 0) return abandon(WriteStep::kCreate, true);
  }
  if (!WriteAll(ops, fd, data) || guard.interrupted()) return abandon(WriteStep::kWrite, true);
  if (ops.sync(fd) != 0 || guard.interrupted()) return abandon(WriteStep::kSync, true);
  if (ops.close(fd) != 0 || guard.interrupted()) return abandon(WriteStep::kClose, false);

  const HeldSignals held;
  if (guard.interrupted()) return abandon(WriteStep::kRename, false);
  if (ops.rename(temp, target) != 0) return abandon(WriteStep::kRename, false);
  TempFileGuard::gone();
  guard.restore();
  return {true, WriteStep::kCreate, 0};
}

}  // namespace tesserak::iconfile
