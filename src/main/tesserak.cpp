// tesserak: the icon editor in a window.
#include <iostream>
#include <memory>

#include "editor/app_icon.h"
#include "editor/command_line.h"
#include "editor/copy_folder.h"
#include "editor/editor.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
  using namespace tesserak;
  // Help and version answer before anything of the window or the recovery copies starts.
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> files;
  if (const auto code = editor::TakeCommandLine(args, std::cout, std::cerr, files)) return *code;
  auto backend = std::make_unique<platform::SdlBackend>();
  backend->setIcon({kAppIconSide, kAppIconSide, kAppIconRgba});
  platform::Platform platform(std::move(backend));
  editor::Editor editor(platform);
  if (auto folder = editor::DefaultCopyFolder()) editor.copyPlace = std::make_unique<editor::FolderCopies>(*folder);
  return editor.Run(files, std::cerr, std::cin);
}
