// The editor ending at once, recovery files and recovery copies: a run in
// folders of its own, and what these tests share.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <utility>

#include "editor/copy_folder.h"
#include "iconfile/icon_codec.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_ops.h"

namespace tesserak::testing {

namespace fs = std::filesystem;

// 2026-03-04 05:06:07 UTC.
constexpr std::time_t kWhen = 1772600767;
constexpr const char* kName = "tesserak-recovered-20260304-050607.TES";

struct Ended {
  int code;
};

// Sets an environment variable (or unsets it, for nullptr) until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
    ::tzset();
  }
  ~ScopedEnv() {
    old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_);
    ::tzset();
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes the folder the current one until the end of the scope.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedCurrentFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

inline std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The editor in a folder of its own as the current one, with a home folder
// of its own, in UTC, at a fixed wall-clock time.
class RecoveryRun : public EditorRun {
 public:
  RecoveryRun() : tz_("TZ", "UTC0"), home_("HOME", homeDir.path().c_str()), inFolder_(dir.path()) {
    editor.endProcess = [](int code) { throw Ended{code}; };
    editor.wallClock = [] { return kWhen; };
  }
  // Runs until the editor ends itself at once; the exit code it gave.
  int runUntilEnded(const std::vector<std::string>& args = {}) {
    try {
      const int code = run(args);
      ADD_FAILURE() << "the editor ended normally, exit code " << code;
      return -1;
    } catch (const Ended& e) {
      return e.code;
    }
  }
  // Keeps recovery copies in a state folder of its own, each written at the
  // virtual time it is due.
  void keepCopies() {
    editor.copyPlace = std::make_unique<editor::FolderCopies>(stateDir.path() / "tesserak", false);
  }
  // Paints cells (2, 3) and (39, 39) in red: unsaved changes.
  platform::HeadlessBackend& paint() { return Paint(*this, 4, {{2, 3}, {39, 39}}).wait(50); }
  // The recovery file holds the painted cells on the grey background.
  void expectPaintedIcon(const fs::path& file) {
    const auto parsed = iconfile::Parse(ReadBytes(file.string()));
    ASSERT_TRUE(parsed.ok()) << file;
    EXPECT_EQ(parsed.image.backColour, 7);
    for (int x = 0; x < 40; ++x)
      for (int y = 0; y < 40; ++y) {
        const bool painted = (x == 2 && y == 3) || (x == 39 && y == 39);
        ASSERT_EQ(parsed.image.cells[x][y], painted ? 4 : 7) << x << "," << y;
      }
  }
  std::string savedMessage(const fs::path& file) const {
    return "tesserak: unsaved icon saved to " + file.string() + "\n";
  }

  TempDir dir, homeDir, stateDir;

 private:
  ScopedEnv tz_, home_;
  ScopedCurrentFolder inFolder_;
};


// The icon file of a grey icon with these cells red.
inline std::vector<std::uint8_t> RedIcon(std::initializer_list<std::pair<int, int>> red) {
  iconfile::IconCells cells{};
  for (auto& column : cells) column.fill(7);
  for (const auto& [x, y] : red) cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = 4;
  return iconfile::Serialize(7, cells);
}

// The editor's folder of recovery copies, if it keeps them in one.
inline const fs::path* CopyFolderOf(const editor::Editor& editor) {
  const auto* folder = dynamic_cast<const editor::FolderCopies*>(editor.copyPlace.get());
  return folder ? &folder->folder() : nullptr;
}

// The files of the editor's recovery copies (in its state folder).
inline std::vector<std::string> CopiesOf(const editor::Editor& editor) {
  const fs::path* folder = CopyFolderOf(editor);
  return folder ? FilesIn(*folder) : std::vector<std::string>{};
}

}  // namespace tesserak::testing
