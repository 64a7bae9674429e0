// Loading and saving icon files.
#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/file_names.h"
#include "editor/layout.h"
#include "fileio/reading.h"
#include "iconfile/icon_codec.h"
#include "toolkit/input_line.h"

namespace tesserak::editor {

using namespace toolkit;
using namespace layout;

// Drops the start name but leaves state.fileName alone; ForgetFileName clears both.
void Editor::ClearFileNameBar() {
  TextField(p_, kFileNameField, "");
  state.startName.clear();
}

void Editor::ForgetFileName() {
  ClearFileNameBar();
  state.fileName.clear();
  UpdateWindowTitle();
}

// state.fileName takes whatever was typed, so an empty answer drops the earlier name too and
// returns false.
bool Editor::AskFileName() {
  ClearFileNameBar();
  state.fileName = InputLine(p_, kFileNameInput.x, kFileNameInput.y, kFileNameLength, 0);
  return !state.fileName.empty();
}

void Editor::LoadIcon(const std::string& fileName) { ReadIcon(fileName); }

LoadResult Editor::ReadIcon(const std::string& fileName) { return ReadIcon(PathFromCp437(fileName)); }

// Each failure leaves through fail before the canvas or colours change, so a bad file costs the
// current file name but not the drawing.
LoadResult Editor::ReadIcon(const std::optional<std::filesystem::path>& path) {
  const auto fail = [&](std::string_view message) {
    MessageBox(message);
    ForgetFileName();
    return LoadResult::kNothing;
  };
  if (!path) return fail("File NOT found !");
  const fileio::ReadResult read = fileio::ReadFileBounded(*path, iconfile::kMaxIconFileSize);
  if (read.status == fileio::ReadStatus::kCannotOpen) return fail("File NOT found !");
  if (read.status != fileio::ReadStatus::kOk) return fail("Invalid Format !");
  // The whole file is checked before the canvas is touched.
  const iconfile::ParseResult parsed = iconfile::Parse(read.bytes);
  if (!parsed.ok()) return fail("Invalid Format !");

  const iconfile::IconImage& icon = parsed.image;
  // While Front is inactive the palette mark shows the back colour, so the old slot is redrawn
  // while state.backColour still names it and the new one after the assignment.
  if (!state.frontActive) MarkPaletteSlot(state.backColour, true);
  state.backColour = icon.backColour;
  ClearCanvas();
  if (!state.frontActive) {
    MarkPaletteSlot(state.backColour, false);
    state.selection = state.backColour;
  }
  // A version 1 icon fills columns and rows 0-19, 400 cells; any other fills 0-39, 1600 cells.
  // Cells beyond a small icon stay as ClearCanvas left them.
  const int last = icon.version == 1 ? 19 : 39;
  for (int x = 0; x <= last; ++x) {
    for (int y = 0; y <= last; ++y) SetCell(x, y, icon.cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)]);
  }
  state.blank = false;
  // ShiftCells measures its limit from these counts, so a loaded icon starts at zero.
  state.shiftX = 0;
  state.shiftY = 0;
  state.saved = true;
  UpdateWindowTitle();
  return state.frontActive ? LoadResult::kIcon : LoadResult::kIconAndSelection;
}

// Only cells 0 to kIconLast are taken; whatever a shift has pushed into the margin is not saved.
IconFileBytes Editor::IconFile() const {
  iconfile::IconCells cells{};
  for (int x = 0; x <= kIconLast; ++x) {
    for (int y = 0; y <= kIconLast; ++y) cells[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = state.canvas.at(x, y);
  }
  return iconfile::Serialize(state.backColour, cells);
}

fileio::WriteResult Editor::WriteIconFile(const std::filesystem::path& path) const {
  return fileio::WriteFileSafely(path, IconFile(), *fileOps);
}

void Editor::SaveIcon(const std::string& fileName) { WriteIcon(fileName); }

bool Editor::WriteIcon(const std::string& fileName) {
  const auto path = PathFromCp437(fileName);
  // The path is tested first, so a name PathFromCp437 refuses is never dereferenced and ends in
  // the same message as a failed write.
  if (!path || !WriteIconFile(*path).ok) {
    MessageBox("Saving Fail !");
    ForgetFileName();
    return false;
  }
  // Saved before the message is shown: an end requested meanwhile keeps no
  // file, and the message's first poll removes the recovery copy.
  state.saved = true;
  UpdateWindowTitle();
  MessageBox("File Saved");
  return true;
}

}  // namespace tesserak::editor
