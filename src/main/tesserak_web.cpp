// tesserak in a web page: the editor on the page's canvas, in the working
// folder the page keeps in the browser. The page (web/page.js) mounts and
// fills that folder before the program starts, and names a recovered icon on
// the command line as the desktop opens one.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>

#include "editor/editor.h"
#include "platform/web/web_backend.h"
#include "webapp/kept_files.h"
#include "webapp/page_copies.h"

EM_JS(void, tp_editor_ended, (int exitCode), {
  if (Module.onEditorEnded) Module.onEditorEnded(exitCode);
});

int main(int argc, char** argv) {
  using namespace tesserak;
  if (::chdir(webapp::kKeptFolder) != 0) std::cerr << "tesserak: the kept folder is missing\n";
  platform::Platform platform(std::make_unique<platform::WebBackend>("#screen", "#stage"));
  editor::Editor editor(platform);
  webapp::KeptFileOps keptFiles;
  editor.fileOps = &keptFiles;
  editor.copyPlace = std::make_unique<webapp::PageCopies>();
  editor.onUnsavedChanges = webapp::WarnOnLeaving;
  const int code = editor.Run(std::vector<std::string>(argv + 1, argv + argc), std::cerr, std::cin);
  tp_editor_ended(code);
  return code;
}
