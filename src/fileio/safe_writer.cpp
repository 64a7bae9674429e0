#include "fileio/safe_writer.h"

#include <fcntl.h>
#if __has_include(<linux/magic.h>)
#include <linux/magic.h>
#else
#define PROC_SUPER_MAGIC 0x9fa0  // the kernel's number for /proc (emscripten's headers lack it)
#endif
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <variant>

#include "endsignals/end_signals.h"
#include "fileio/write_steps.h"

namespace tesserak::fileio {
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

using steps::TempFileGuard;

// The one lock of every write: the signal handler's state is for one writer
// at a time.
std::mutex& WritingLock() {
  static std::mutex writing;
  return writing;
}

// Where a write goes, links followed, and the file there if there is one.
struct Target {
  std::filesystem::path path;
  bool exists = false;
  struct stat old {};
};

// The checks every write makes before it makes a file; the result when they
// end it: a failure, or the rewrite in place done instead.
std::variant<Target, WriteResult> Prepare(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                                          FileOps& ops, ExistingFile existing) {
  Target target;
  struct stat& info = target.old;
  if (existing == ExistingFile::kKeep) {
    // Nothing is followed: a link, even a dangling one, is a file of the name.
    if (::lstat(path.c_str(), &info) == 0) return Failure(WriteStep::kCreate, S_ISDIR(info.st_mode) ? EISDIR : EEXIST);
    if (errno != ENOENT) return Failure(WriteStep::kCreate, errno);
  }
  int error = 0;
  bool procLink = false;
  target.path = existing == ExistingFile::kKeep ? path : FollowLinks(path, error, procLink);
  if (procLink) return Failure(WriteStep::kCreate, EINVAL);
  if (error != 0) return Failure(WriteStep::kCreate, error);
  const std::string name = target.path.filename().string();
  if (name.empty() || name == "." || name == "..") return Failure(WriteStep::kCreate, EISDIR);

  const std::filesystem::path dir = target.path.parent_path().empty() ? std::filesystem::path(".") : target.path.parent_path();
  target.exists = existing == ExistingFile::kReplace && ::stat(target.path.c_str(), &info) == 0;
  if (target.exists) {
    if (S_ISDIR(info.st_mode)) return Failure(WriteStep::kCreate, EISDIR);
    if (!S_ISREG(info.st_mode)) return Failure(WriteStep::kCreate, EINVAL);
    // A file that could not be opened for writing is not replaced either.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return Failure(WriteStep::kCreate, errno);
    // A new file would cut the other links, or could not be made at all.
    if (info.st_nlink > 1 || ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return steps::RewriteInPlace(target.path, data, ops);
    }
  }
  return target;
}

// A temporary file beside the target, written, not yet renamed.
struct TempFile {
  std::filesystem::path path;
  int fd = -1;  // -1 once closed
  std::size_t slot = 0;
};

// Removes the temporary file; the failure of step, with the errno of the
// failed step (EINTR when a signal came).
WriteResult Abandon(TempFile& temp, WriteStep step, FileOps& ops, const TempFileGuard& guard) {
  const int failure = guard.interrupted() ? EINTR : errno;
  if (temp.fd >= 0) ops.close(temp.fd);
  temp.fd = -1;
  const endsignals::Held held;
  ops.remove(temp.path);
  TempFileGuard::gone(temp.slot);
  return Failure(step, failure);
}

// Writes data to a new temporary file in slot, giving it what the old file
// (when there is one) has: owner, group, permission bits and extended
// attributes. The result when that ends the write: a failure, or the
// rewrite in place done where a new file cannot have them.
std::variant<TempFile, WriteResult> WriteTemp(const Target& target, std::span<const std::uint8_t> data, FileOps& ops,
                                              const TempFileGuard& guard, std::size_t slot) {
  const std::string name = target.path.filename().string();
  const unsigned mode = target.exists ? static_cast<unsigned>(target.old.st_mode) & 0777 : kNewFileMode;
  TempFile temp{{}, -1, slot};
  for (int attempt = 0; attempt < kMaxTempNameTries; ++attempt) {
    temp.path = target.path.parent_path() / ("." + TempStem(name) + ".tmp-" + UniqueSuffix());
    if (!TempFileGuard::fits(temp.path)) return Failure(WriteStep::kCreate, ENAMETOOLONG);
    const endsignals::Held held;
    temp.fd = ops.create(temp.path, mode);
    if (temp.fd >= 0) {
      TempFileGuard::created(slot, temp.path);
      break;
    }
    if (errno != EEXIST) break;
  }
  if (temp.fd < 0) return Failure(WriteStep::kCreate, errno);

  if (target.exists) {
    // Another owner or group cannot be given to a new file by this user, nor
    // every attribute: the old file keeps them by being rewritten.
    if (ops.chown(temp.fd, target.old.st_uid, target.old.st_gid) != 0) {
      Abandon(temp, WriteStep::kCreate, ops, guard);
      return steps::RewriteInPlace(target.path, data, ops);
    }
    if (ops.chmod(temp.fd, mode) != 0) return Abandon(temp, WriteStep::kCreate, ops, guard);
    if (ops.copyAttributes(target.path, temp.fd) != 0) {
      Abandon(temp, WriteStep::kCreate, ops, guard);
      return steps::RewriteInPlace(target.path, data, ops);
    }
  }
  if (!steps::WriteAll(ops, temp.fd, data) || guard.interrupted()) return Abandon(temp, WriteStep::kWrite, ops, guard);
  return temp;
}

// Syncs the temporary file: a failure, or none.
std::optional<WriteResult> SyncTemp(TempFile& temp, FileOps& ops, const TempFileGuard& guard) {
  if (ops.sync(temp.fd) != 0 || guard.interrupted()) return Abandon(temp, WriteStep::kSync, ops, guard);
  return std::nullopt;
}

// Closes the synced temporary file and renames it over the target.
WriteResult RenameTemp(TempFile& temp, const Target& target, ExistingFile existing, FileOps& ops,
                       const TempFileGuard& guard) {
  const int fd = temp.fd;
  temp.fd = -1;
  if (ops.close(fd) != 0 || guard.interrupted()) return Abandon(temp, WriteStep::kClose, ops, guard);
  const endsignals::Held held;
  if (guard.interrupted()) return Abandon(temp, WriteStep::kRename, ops, guard);
  const int renamed =
      existing == ExistingFile::kKeep ? ops.renameNoReplace(temp.path, target.path) : ops.rename(temp.path, target.path);
  if (renamed != 0) return Abandon(temp, WriteStep::kRename, ops, guard);
  TempFileGuard::gone(temp.slot);
  return {true, WriteStep::kCreate, 0};
}

}  // namespace

WriteResult WriteFileSafely(const std::filesystem::path& path, std::span<const std::uint8_t> data, FileOps& ops,
                            ExistingFile existing) {
  const std::lock_guard oneAtATime(WritingLock());
  auto prepared = Prepare(path, data, ops, existing);
  if (const auto* done = std::get_if<WriteResult>(&prepared)) return *done;
  const Target& target = std::get<Target>(prepared);
  TempFileGuard guard;
  auto written = WriteTemp(target, data, ops, guard, 0);
  if (const auto* done = std::get_if<WriteResult>(&written)) return *done;
  TempFile& temp = std::get<TempFile>(written);
  if (const auto failed = SyncTemp(temp, ops, guard)) return *failed;
  return RenameTemp(temp, target, existing, ops, guard);
}

struct SafeWriteBatch::Pending {
  Target target;
  TempFile temp;
  ExistingFile existing;
  Done done;
  std::optional<WriteResult> result;
};

SafeWriteBatch::SafeWriteBatch(FileOps& ops) : ops_(ops) {}

SafeWriteBatch::~SafeWriteBatch() { finish(); }

void SafeWriteBatch::write(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                           ExistingFile existing, Done done) {
  if (pending_.size() == kBatchFiles) finish();
  if (!lock_.owns_lock()) lock_ = std::unique_lock(WritingLock());
  auto prepared = Prepare(path, data, ops_, existing);
  if (const auto* result = std::get_if<WriteResult>(&prepared)) {
    if (pending_.empty()) lock_.unlock();
    done(*result);
    return;
  }
  if (!guard_) guard_ = std::make_unique<TempFileGuard>();
  auto written = WriteTemp(std::get<Target>(prepared), data, ops_, *guard_, pending_.size());
  if (const auto* result = std::get_if<WriteResult>(&written)) {
    if (pending_.empty()) release();
    done(*result);
    return;
  }
  TempFile& temp = std::get<TempFile>(written);
  // The disk starts on this file while the next ones are made.
  ops_.startWriteback(temp.fd);
  pending_.push_back({std::move(std::get<Target>(prepared)), temp, existing, std::move(done), std::nullopt});
}

void SafeWriteBatch::finish() {
  // Every file is synced before any is renamed.
  for (Pending& file : pending_) file.result = SyncTemp(file.temp, ops_, *guard_);
  for (Pending& file : pending_) {
    if (!file.result) file.result = RenameTemp(file.temp, file.target, file.existing, ops_, *guard_);
  }
  std::vector<Pending> finished;
  finished.swap(pending_);
  release();
  for (Pending& file : finished) file.done(*file.result);
}

void SafeWriteBatch::release() {
  guard_.reset();
  if (lock_.owns_lock()) lock_.unlock();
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

bool WriteToDescriptor(int fd, std::span<const std::uint8_t> data) { return steps::WriteAll(SystemFileOps(), fd, data); }

}  // namespace tesserak::fileio
