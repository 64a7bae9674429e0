#include "safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "codepage.h"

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

}  // namespace

std::optional<std::filesystem::path> PathFromCp437(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32) return std::nullopt;
  }
  return std::filesystem::path(codepage::Cp437ToUtf8(name));
}

ReadResult ReadFileBounded(const std::filesystem::path& path, std::size_t limit) {
  ReadResult result;
  const auto classify = [&](const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
      result.error = EISDIR;
      return ReadStatus::kCannotOpen;
    }
    if (!S_ISREG(info.st_mode)) return ReadStatus::kDamaged;
    if (static_cast<std::uint64_t>(info.st_size) > limit) return ReadStatus::kDamaged;
    return ReadStatus::kOk;
  };

  // Look before opening, so that devices and pipes are never opened.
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

  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.status = ReadStatus::kCannotOpen;
    result.error = errno;
    return result;
  }
  // The name may have been given to another file in between.
  if (::fstat(fd, &info) != 0) {
    result.status = ReadStatus::kDamaged;
  } else {
    result.status = classify(info);
  }
  if (result.status == ReadStatus::kOk) {
    result.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
      if (filled == result.bytes.size()) {
        if (filled > limit) break;  // grown past the limit while being read
        result.bytes.resize(std::min(limit + 1, filled * 2 + 4096));
      }
      const ssize_t got = ::read(fd, result.bytes.data() + filled, result.bytes.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result.status = ReadStatus::kDamaged;
        break;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (filled > limit) result.status = ReadStatus::kDamaged;
    result.bytes.resize(result.status == ReadStatus::kOk ? filled : 0);
  }
  ::close(fd);
  return result;
}

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

int FileOps::create(const std::filesystem::path& path, unsigned mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}
long FileOps::write(int fd, const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); }
int FileOps::sync(int fd) { return ::fsync(fd); }
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}
int FileOps::remove(const std::filesystem::path& path) { return ::unlink(path.c_str()); }
int FileOps::chmod(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)); }

FileOps& SystemFileOps() {
  static FileOps ops;
  return ops;
}

WriteResult WriteFileSafely(const std::filesystem::path& path, std::span<const std::uint8_t> data, FileOps& ops) {
  int error = 0;
  const std::filesystem::path target = FollowLinks(path, error);
  if (error != 0) return Failure(WriteStep::kCreate, error);
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return Failure(WriteStep::kCreate, EISDIR);

  unsigned mode = kNewFileMode;
  bool keepMode = false;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Failure(WriteStep::kCreate, EISDIR);
    if (!S_ISREG(info.st_mode)) return Failure(WriteStep::kCreate, EINVAL);
    // A file that could not be opened for writing is not replaced either.
    if (::access(target.c_str(), W_OK) != 0) return Failure(WriteStep::kCreate, errno);
    mode = static_cast<unsigned>(info.st_mode) & 0777;
    keepMode = true;
  }

  const std::filesystem::path dir = target.parent_path();
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < kMaxTempNameTries; ++attempt) {
    std::string tempName = ".";
    tempName += TempStem(name);
    tempName += ".tmp-";
    tempName += UniqueSuffix();
    temp = dir / tempName;
    fd = ops.create(temp, mode);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) return Failure(WriteStep::kCreate, errno);

  // Undo what was done so far, keeping the errno of the failed step.
  const auto abandon = [&](WriteStep step, bool open) {
    const int failure = errno;
    if (open) ops.close(fd);
    ops.remove(temp);
    return Failure(step, failure);
  };

  if (keepMode && ops.chmod(fd, mode) != 0) return abandon(WriteStep::kCreate, true);

  std::size_t written = 0;
  while (written < data.size()) {
    const long got = ops.write(fd, data.data() + written, data.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return abandon(WriteStep::kWrite, true);
    }
    written += static_cast<std::size_t>(got);
  }
  if (ops.sync(fd) != 0) return abandon(WriteStep::kSync, true);
  if (ops.close(fd) != 0) return abandon(WriteStep::kClose, false);
  if (ops.rename(temp, target) != 0) return abandon(WriteStep::kRename, false);
  return {true, WriteStep::kCreate, 0};
}

}  // namespace tesserak::iconfile
