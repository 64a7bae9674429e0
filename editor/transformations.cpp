// Placeholder until the transformations land.
#include "editor.h"

namespace tesserak::editor {
// The argument is ignored; only the canvas is drawn again.
void Editor::ShiftIcon(char) { RedrawCanvas(); }
void Editor::FloatSink(int) { RedrawCanvas(); }
void Editor::ShadowEffect(int) { RedrawCanvas(); }
void Editor::ChangeColourValue(char) { RedrawCanvas(); }
void Editor::InvertColours() { RedrawCanvas(); }
void Editor::FlipIcon(char) {}
void Editor::RotateIcon(char) {}
// Returns only after the message box has closed on a click, a key or its time limit.
void Editor::ReportNoIcon() { MessageBox("No Icon Found !"); }
}  // namespace tesserak::editor
