// The source file dialog and the writing of the generated program.
#include <cstdint>
#include <span>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/file_names.h"
#include "editor/layout.h"
#include "editor/source_text.h"
#include "toolkit/input_line.h"

namespace tesserak::editor {

using namespace toolkit;

void Editor::AskSourceFileName(std::string_view language) {
  const std::string_view extension = SourceExtension(language);
  using namespace layout;
  const Box& box = kSourceNameBox;
  auto area = DialogPanel(p_, box);
  ShadowText(p_, 245, 195, 11, "Source File Name");
  TextField(p_, kSourceNameField, "");
  ShadowText(p_, 352, 222, 7, extension);
  const std::string typed = InputLine(p_, kSourceNameInput.x, kSourceNameInput.y, kSourceNameLength, 0);
  RestoreArea(p_, box.x, box.y, area);

  if (typed == kEscMarker) {
    MessageBox("Bad File Name !");
    return;
  }
  if (typed.empty()) return;
  GenerateSource(typed + std::string(extension), language);
}

void Editor::GenerateSource(const std::string& fileName, std::string_view language) {
  const std::string text = GenerateSourceText(state.canvas, state.backColour, language);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // The whole program goes to a temporary file renamed over the target, so a
  // failure at any step leaves no partial file and keeps an earlier one.
  const auto path = PathFromCp437(fileName);
  const bool written = !text.empty() && path && fileio::WriteFileSafely(*path, bytes, *fileOps).ok;
  MessageBox(written ? "File Created !" : "Creation Fail !");
}

}  // namespace tesserak::editor
