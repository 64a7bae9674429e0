// What the program tells the page (web/page.js) about the kept folder.
#include <emscripten.h>

#include "webapp/kept_files.h"

// Each call reaches the page once the program's current step is over, so a
// safe write has renamed its temporary file before the folder is written out.
EM_JS(void, tp_files_changed, (), {
  setTimeout(() => { if (Module.onKeptFilesChanged) Module.onKeptFilesChanged(); }, 0);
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

}  // namespace tesserak::webapp
