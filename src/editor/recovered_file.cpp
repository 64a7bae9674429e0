/*
 * Puts an icon's bytes into a newly named file, trying the current folder first and the home
 * folder second. In each folder an empty file is created to claim a name, and the safe writer then
 * writes the icon under that name. A folder that fails leaves a reason, and the reasons are joined
 * across both. The caller gets either a path and no reasons, or no path and the reasons.
 */
#include "editor/recovered_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tesserak::editor {

namespace fs = std::filesystem;

namespace {

// Names tried in one folder before it counts as failed.
constexpr int kMaxCopies = 100;

// "tesserak-recovered-YYYYMMDD-HHMMSS.TES", from the second copy on with "-N".
std::string RecoveryName(std::time_t time, int copy) {
  std::tm local{};
  localtime_r(&time, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("tesserak-recovered-") + stamp;
  if (copy > 1) name += "-" + std::to_string(copy);
  return name + ".TES";
}

// A new file in the folder; its path, or else why not in failure.
std::optional<fs::path> WriteInFolder(const fs::path& folder, std::span<const std::uint8_t> iconFile,
                                      std::time_t time, fileio::FileOps& ops, std::string& failure) {
  // Takes the error as a value, so building the text cannot change errno before it is read.
  const auto failed = [&](int error) {
    failure = folder.string() + ": " + std::strerror(error);
    return std::nullopt;
  };
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    const fs::path path = folder / RecoveryName(time, copy);
    // The name is taken first, so that no existing file is ever replaced.
    const int fd = ops.create(path, 0666);
    if (fd < 0) {
      // Only a taken name is worth another try; an error such as EACCES would meet the next name
      // too.
      if (errno == EEXIST) continue;
      return failed(errno);
    }
    ops.close(fd);
    const fileio::WriteResult written = fileio::WriteFileSafely(path, iconFile, ops);
    if (written.ok) return path;
    // Takes away the empty file that claimed the name; the writer's error is already held in
    // written.
    ops.remove(path);
    return failed(written.error);
  }
  return failed(EEXIST);
}

}  // namespace

std::optional<fs::path> HomeFolder() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, and the buffer is then 16384 bytes.
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    // pw_dir points into buffer, so the path is copied out before that goes.
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

RecoveredFile WriteRecoveredFile(std::span<const std::uint8_t> iconFile, std::time_t time, fileio::FileOps& ops) {
  RecoveredFile result;
  std::string failure;
  const auto note = [&] { result.failures += (result.failures.empty() ? "" : "; ") + failure; };
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  if (ec) {
    failure = "current folder: " + ec.message();
    note();
  } else if ((result.path = WriteInFolder(current, iconFile, time, ops, failure))) {
    return result;
  } else {
    note();
  }
  const std::optional<fs::path> home = HomeFolder();
  if (!home) {
    failure = "no home folder";
    note();
  } else if ((result.path = WriteInFolder(*home, iconFile, time, ops, failure))) {
    // The current folder's reason no longer matters once the home folder took the icon.
    result.failures.clear();
  } else {
    note();
  }
  return result;
}

}  // namespace tesserak::editor
