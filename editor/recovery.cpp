// Ending at once on a termination signal or a lost display: an icon with
// unsaved changes is written to a new recovery file first.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "editor/editor.h"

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

// $HOME, else the home folder of the user's passwd entry.
std::optional<fs::path> HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

struct Recovery {
  std::optional<fs::path> path;
  std::string failure;  // when there is no path
};

// Writes a new file in the folder with `write`, which writes the icon file.
template <class Write>
Recovery WriteRecoveryFile(const fs::path& folder, std::time_t time, iconfile::FileOps& ops, const Write& write) {
  const auto failed = [&](int error) { return Recovery{std::nullopt, folder.string() + ": " + std::strerror(error)}; };
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    const fs::path path = folder / RecoveryName(time, copy);
    // The name is taken first, so that no existing file is ever replaced.
    const int fd = ops.create(path, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return failed(errno);
    }
    ops.close(fd);
    const iconfile::WriteResult written = write(path);
    if (written.ok) return {path, {}};
    ops.remove(path);
    return failed(written.error);
  }
  return failed(EEXIST);
}

}  // namespace

void Editor::EndAtOnce(const platform::TerminateRequest&) {
  // This runs inside whatever wait the editor is in, deep in a command or a
  // dialog, and the process ends right here. Nothing below needs unwinding:
  // every file is opened and closed within one operation, and no file
  // operation waits (signals are acted on when events are pumped; a lost
  // display is found only in display calls), so none is cut off halfway; the
  // icon, the one thing worth keeping, is on disk now; the window and the
  // display connection, which may be gone already, go with the process.
  int exitCode = 0;
  if (!leaving_ && !state.blank && !state.saved) exitCode = RecoverIcon() ? 0 : 1;
  if (console_) console_->flush();
  endProcess(exitCode);
}

bool Editor::RecoverIcon() {
  const std::time_t time = wallClock();
  const auto write = [this](const fs::path& path) { return WriteIconFile(path); };
  std::string failures;
  const auto tryFolder = [&](const fs::path& folder) {
    const Recovery r = WriteRecoveryFile(folder, time, *fileOps, write);
    if (r.path) {
      if (console_) *console_ << "tesserak: unsaved icon saved to " << r.path->string() << "\n";
      return true;
    }
    failures += (failures.empty() ? "" : "; ") + r.failure;
    return false;
  };

  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  if (ec) {
    failures = "current folder: " + ec.message();
  } else if (tryFolder(current)) {
    return true;
  }
  const std::optional<fs::path> home = HomeFolder();
  if (!home) {
    failures += "; no home folder";
  } else if (tryFolder(*home)) {
    return true;
  }
  if (console_) *console_ << "tesserak: unsaved icon lost, no recovery file could be written (" << failures << ")\n";
  return false;
}

}  // namespace tesserak::editor
