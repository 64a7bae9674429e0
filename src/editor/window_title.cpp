// The window's title: the program's name, and the name of the file open.
#include <filesystem>

#include "codepage/codepage.h"
#include "editor/editor.h"

namespace tesserak::editor {

std::string WindowTitle(std::string_view utf8Name) {
  std::string title(kProgramName);
  if (!utf8Name.empty()) title.append(" \xE2\x80\x94 ").append(utf8Name);  // an em dash
  return title;
}

std::string CommandLineFileName(const std::string& argument) {
  return codepage::ValidUtf8(std::filesystem::path(argument).filename().string());
}

void Editor::UpdateWindowTitle() {
  const std::string title =
      WindowTitle(state.fileName.empty() ? state.startName : codepage::Cp437ToUtf8(state.fileName));
  if (title == shownTitle_) return;
  shownTitle_ = title;
  p_.setWindowTitle(title);
}

}  // namespace tesserak::editor
