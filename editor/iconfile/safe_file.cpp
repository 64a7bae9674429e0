#include "iconfile/safe_file.h"

#include <fcntl.h>
#include <limits.h>
#if __has_include(<linux/magic.h>)
#include <linux/magic.h>
#else
#define PROC_SUPER_MAGIC 0x9fa0  // the kernel's number for /proc (emscripten's headers lack it)
#endif
#include <pthread.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>
#include <system_error>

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

// Whether the symbolic link at path is one of /proc's, whose text is no name
// to write to: an open descriptor (pipe:[123], a file since deleted), a
// process's folders.
bool IsProcLink(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  struct statfs system {};
  return ::statfs(folder.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// The file a write to path ends in: symbolic links followed to their target,
// also when that target does not exist yet; or the link of /proc they lead
// to, with procLink set.
std::filesystem::path FollowLinks(std::filesystem::path path, int& error, bool& procLink) {
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (IsProcLink(path)) {
      procLink = true;
      return path;
    }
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

}  // namespace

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
  // Another rewrite of the file waits for this one to end, and this for it.
  if (ops.lock(fd) != 0) return failOpen(WriteStep::kLock, errno);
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
  // is whole again, new or old. The content goes over the old one and the
  // file is cut to its length after that.
  const HeldSignals held;
  WriteStep failed = WriteStep::kWrite;
  const auto overwrite = [&](std::span<const std::uint8_t> content) {
    failed = WriteStep::kWrite;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(ops, fd, content)) return false;
    failed = WriteStep::kTruncate;
    if (ops.truncate(fd, content.size()) != 0) return false;
    failed = WriteStep::kSync;
    return ops.sync(fd) == 0;
  };
  if (!overwrite(data)) {
    const WriteStep step = failed;
    const int error = errno;
    result.oldContentLost = !overwrite(old);
    return failOpen(step, error);
  }
  // Synced: the new content is on the disk whatever close says.
  ops.close(fd);
  result.ok = true;
  return result;
}

// Writes data to a new temporary file beside target and renames it over the
// target, giving it what the old file (when there is one) has: owner, group,
// permission bits and extended attributes. Rewrites the old file in place
// where a new one cannot have them.
WriteResult ReplaceByRename(const std::filesystem::path& target, const struct stat* old,
                            std::span<const std::uint8_t> data, FileOps& ops, ExistingFile existing) {
  const std::string name = target.filename().string();
  const unsigned mode = old ? static_cast<unsigned>(old->st_mode) & 0777 : kNewFileMode;
  TempFileGuard guard;
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < kMaxTempNameTries; ++attempt) {
    temp = target.parent_path() / ("." + TempStem(name) + ".tmp-" + UniqueSuffix());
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

  if (old) {
    // Another owner or group cannot be given to a new file by this user, nor
    // every attribute: the old file keeps them by being rewritten.
    if (ops.chown(fd, old->st_uid, old->st_gid) != 0) {
      abandon(WriteStep::kCreate, true);
      return RewriteInPlace(target, data, ops);
    }
    if (ops.chmod(fd, mode) != 0) return abandon(WriteStep::kCreate, true);
    if (ops.copyAttributes(target, fd) != 0) {
      abandon(WriteStep::kCreate, true);
      return RewriteInPlace(target, data, ops);
    }
  }
  if (!WriteAll(ops, fd, data) || guard.interrupted()) return abandon(WriteStep::kWrite, true);
  if (ops.sync(fd) != 0 || guard.interrupted()) return abandon(WriteStep::kSync, true);
  if (ops.close(fd) != 0 || guard.interrupted()) return abandon(WriteStep::kClose, false);

  const HeldSignals held;
  if (guard.interrupted()) return abandon(WriteStep::kRename, false);
  const int renamed = existing == ExistingFile::kKeep ? ops.renameNoReplace(temp, target) : ops.rename(temp, target);
  if (renamed != 0) return abandon(WriteStep::kRename, false);
  TempFileGuard::gone();
  guard.restore();
  return {true, WriteStep::kCreate, 0};
}

}  // namespace

WriteResult WriteFileSafely(const std::filesystem::path& path, std::span<const std::uint8_t> data, FileOps& ops,
                            ExistingFile existing) {
  // The signal handler's state is for one temporary file at a time.
  static std::mutex writing;
  const std::lock_guard oneAtATime(writing);
  struct stat info {};
  if (existing == ExistingFile::kKeep) {
    // Nothing is followed: a link, even a dangling one, is a file of the name.
    if (::lstat(path.c_str(), &info) == 0) return Failure(WriteStep::kCreate, S_ISDIR(info.st_mode) ? EISDIR : EEXIST);
    if (errno != ENOENT) return Failure(WriteStep::kCreate, errno);
  }
  int error = 0;
  bool procLink = false;
  const std::filesystem::path target = existing == ExistingFile::kKeep ? path : FollowLinks(path, error, procLink);
  if (procLink) return Failure(WriteStep::kCreate, EINVAL);
  if (error != 0) return Failure(WriteStep::kCreate, error);
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return Failure(WriteStep::kCreate, EISDIR);

  const std::filesystem::path dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  const bool exists = existing == ExistingFile::kReplace && ::stat(target.c_str(), &info) == 0;
  if (exists) {
    if (S_ISDIR(info.st_mode)) return Failure(WriteStep::kCreate, EISDIR);
    if (!S_ISREG(info.st_mode)) return Failure(WriteStep::kCreate, EINVAL);
    // A file that could not be opened for writing is not replaced either.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Failure(WriteStep::kCreate, errno);
    // A new file would cut the other links, or could not be made at all.
    if (info.st_nlink > 1 || ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return RewriteInPlace(target, data, ops);
    }
  }
  return ReplaceByRename(target, exists ? &info : nullptr, data, ops, existing);
}

OutputDescriptor LookUpOutputDescriptor(const std::filesystem::path& path) {
  int error = 0;
  bool procLink = false;
  const std::filesystem::path link = FollowLinks(path, error, procLink);
  if (!procLink) return {};
  // This process's descriptors are the links of the folder /proc/self/fd,
  // each named by its number.
  const std::string name = link.filename().string();
  const std::filesystem::path folder = link.parent_path().empty() ? std::filesystem::path(".") : link.parent_path();
  int fd = -1;
  const auto [end, failed] = std::from_chars(name.data(), name.data() + name.size(), fd);
  struct stat in {};
  struct stat ours {};
  if (failed == std::errc{} && end == name.data() + name.size() && fd >= 0 && ::stat(folder.c_str(), &in) == 0 &&
      ::stat("/proc/self/fd", &ours) == 0 && in.st_dev == ours.st_dev && in.st_ino == ours.st_ino) {
    return {OutputDescriptor::Kind::kOurs, fd};
  }
  return {OutputDescriptor::Kind::kForeign, -1};
}

std::string DerivedNameExistsText(const std::string& name) {
  return name + " exists; name it as the output, or use --force to replace it";
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

bool WriteToDescriptor(int fd, std::span<const std::uint8_t> data) { return WriteAll(SystemFileOps(), fd, data); }

}  // namespace tesserak::iconfile
