// Loading and saving icon files.
#include "editor/editor.h"
#include "iconfile/icon_codec.h"
#include "toolkit/primitives.h"

namespace tesserak::editor {

using namespace toolkit;

void Editor::LoadIcon(const std::string& fileName) { LoadIconFrom(iconfile::PathFromCp437(fileName)); }

// Every failure goes through fail, which leaves the canvas as it was but clears the file name, so
// a later save cannot go to the rejected file unasked.
void Editor::LoadIconFrom(const std::optional<std::filesystem::path>& path) {
  const auto fail = [&](std::string_view message) {
    MessageBox(message);
    TextField(p_, 160, 71, 400, 16, "");
    state.fileName.clear();
  };
  // A name that gives no path is reported like a file that cannot be opened.
  if (!path) return fail("File NOT found !");
  const iconfile::ReadResult read = iconfile::ReadFileBounded(*path, iconfile::kMaxIconFileSize);
  if (read.status == iconfile::ReadStatus::kCannotOpen) return fail("File NOT found !");
  if (read.status != iconfile::ReadStatus::kOk) return fail("Invalid Format !");
  // The whole file is checked before the canvas is touched.
  const iconfile::ParseResult parsed = iconfile::Parse(read.bytes);
  if (!parsed.ok()) return fail("Invalid Format !");

  const iconfile::IconImage& icon = parsed.image;
  // The old slot is marked before backColour is overwritten. With the front colour active, the
  // selection is left alone.
  if (!state.frontActive) MarkPaletteSlot(state.backColour, true);
  state.backColour = icon.backColour;
  ClearCanvas();
  if (!state.frontActive) {
    MarkPaletteSlot(state.backColour, false);
    state.selection = state.backColour;
    loadSetBackColour_ = true;
  }
  // Version 1 fills columns and rows 0 to 19, other versions 0 to 39.
  const int last = icon.version == 1 ? 19 : 39;
  for (int x = 0; x <= last; ++x) {
    for (int y = 0; y <= last; ++y) SetCell(x, y, icon.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]);
  }
  state.blank = false;
  state.shiftX = 0;
  state.shiftY = 0;
  state.saved = true;
}

// Takes the whole canvas whatever version was loaded, so a version 1 icon is not written back as
// 20 by 20 cells.
std::vector<std::uint8_t> Editor::IconBytes() const {
  iconfile::IconCells cells{};
  for (int x = 0; x <= kIconLast; ++x) {
    for (int y = 0; y <= kIconLast; ++y) cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = state.canvas.at(x, y);
  }
  return iconfile::Serialize(state.backColour, cells);
}

void Editor::SaveIcon(const std::string& fileName) {
  const auto path = iconfile::PathFromCp437(fileName);
  // Without a path nothing is written, and that counts as a failed save.
  const bool written = path && iconfile::WriteFileSafely(*path, IconBytes(), *fileOps).ok;
  lastSaveFailed_ = !written;
  if (!written) {
    MessageBox("Saving Fail !");
    TextField(p_, 160, 71, 400, 16, "");
    // The name is dropped so that the next save asks again; state.saved keeps its value.
    state.fileName.clear();
    return;
  }
  // Saved before the message is shown: an end requested meanwhile keeps no copy.
  state.saved = true;
  MessageBox("File Saved");
}

}  // namespace tesserak::editor
