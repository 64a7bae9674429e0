// tesserak: the icon editor in a window.
#include <iostream>
#include <memory>

#include "editor/app_icon.h"
#include "editor/copy_folder.h"
#include "editor/editor.h"
#include "platform/sdl_backend.h"

int main(int argc, char** argv) {
  using namespace tesserak;
  auto backend = std::make_unique<platform::SdlBackend>();
  // Set while main still holds the backend: the move into the platform leaves this pointer null.
  backend->setIcon({kAppIconSide, kAppIconSide, kAppIconRgba});
  platform::Platform platform(std::move(backend));
  // Declared after the platform it refers to, so that it is destroyed first.
  editor::Editor editor(platform);
  if (auto folder = editor::DefaultCopyFolder()) editor.copyPlace = std::make_unique<editor::FolderCopies>(*folder);
  return editor.Run(std::vector<std::string>(argv + 1, argv + argc), std::cerr, std::cin);
}
