// What the program tells the page (web/page.js), and the kept folder's and
// the recovery copy's C++ side.
#include <emscripten.h>

#include "webapp/kept_files.h"
#include "webapp/unsaved_work.h"

// Each call reaches the page once the program's current step is over, so a
// safe write has renamed its temporary file before the folder is written out.
EM_JS(void, tp_files_changed, (), {
  setTimeout(() => { if (Module.onKeptFilesChanged) Module.onKeptFilesChanged(); }, 0);
});
EM_JS(void, tp_keep_recovery, (const void* bytes, int size), {
  const copy = HEAPU8.slice(bytes, bytes + size);
  if (Module.onRecoveryCopy) Module.onRecoveryCopy(copy);
});
EM_JS(void, tp_discard_recovery, (), {
  if (Module.onRecoveryCopy) Module.onRecoveryCopy(null);
});
EM_JS(void, tp_warn_on_leaving, (int warn), {
  if (Module.onUnsavedChanges) Module.onUnsavedChanges(!!warn);
});

namespace tesserak::webapp {

int KeptFileOps::close(int fd) {
  const int result = FileOps::close(fd);
  if (result == 0) tp_files_changed();
  return result;
}

int KeptFileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int result = FileOps::rename(from, to);
  if (result == 0) tp_files_changed();
  return result;
}

int KeptFileOps::remove(const std::filesystem::path& path) {
  const int result = FileOps::remove(path);
  if (result == 0) tp_files_changed();
  return result;
}

namespace {

class PageStore final : public RecoveryStore {
 public:
  void keep(std::span<const std::uint8_t> iconFile) override {
    tp_keep_recovery(iconFile.data(), static_cast<int>(iconFile.size()));
  }
  void discard() override { tp_discard_recovery(); }
  void warnOnLeaving(bool warn) override { tp_warn_on_leaving(warn ? 1 : 0); }
};

}  // namespace

RecoveryStore& PageRecoveryStore() {
  static PageStore store;
  return store;
}

}  // namespace tesserak::webapp
