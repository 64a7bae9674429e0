// layout_dump: the editor's named screen boxes, for the window test scripts,
// one a line as "name x y w h" (a box covers x..x+w and y..y+h, both edges
// included; a point is a box of width and height 0). Grid cells are
// cell_COLUMN_ROW, preview pixels preview_COLUMN_ROW, swatches swatch_COLOUR.
#include <cstdio>
#include <string>

#include "editor/editor.h"
#include "editor/layout.h"

int main() {
  namespace layout = tesserak::editor::layout;
  using layout::Box;
  // The names are built without spaces, so each line splits into exactly five fields.
  const auto print = [](const std::string& name, const Box& b) {
    std::printf("%s %d %d %d %d\n", name.c_str(), b.x, b.y, b.w, b.h);
  };
  // Lets single points share print and the table with real boxes: a point at 120, 45 comes out as
  // "120 45 0 0".
  const auto point = [](layout::Point p) { return Box{p.x, p.y, 0, 0}; };
  // The rows are printed in this order. The positions come from the layout constants, so a moved
  // box needs no edit here, but the names are what the scripts look up and a renamed one changes
  // the output.
  const struct {
    const char* name;
    // Held by value, because point() returns a temporary that a pointer or reference would
    // outlive.
    Box box;
  } kNamed[] = {
      {"title_bar", layout::kTitleBar},
      {"close_box", layout::kCloseBox},
      {"toolbar", layout::kToolbar},
      {"new", layout::kNewFrame},
      {"open", layout::kOpenFrame},
      {"save", layout::kSaveFrame},
      {"save_as", layout::kSaveAsFrame},
      {"quit", layout::kQuitFrame},
      {"file_name_bar", layout::kFileNameBar},
      {"file_name_field", layout::kFileNameField},
      {"file_name_input", point(layout::kFileNameInput)},
      {"work_panel", layout::kWorkPanel},
      {"grid", layout::kGrid},
      {"preview_frame", layout::kPreviewFrame},
      {"clear", layout::kClearButton},
      {"front_box", layout::kFrontBox},
      {"back_box", layout::kBackBox},
      {"adjustment_panel", layout::kAdjustmentPanel},
      {"up_arrow", layout::kUpArrow},
      {"down_arrow", layout::kDownArrow},
      {"left_arrow", layout::kLeftArrow},
      {"right_arrow", layout::kRightArrow},
      {"float", layout::kFloatButton},
      {"sink", layout::kSinkButton},
      {"shadow_1", layout::kShadow1Button},
      {"shadow_2", layout::kShadow2Button},
      {"increase", layout::kIncreaseButton},
      {"decrease", layout::kDecreaseButton},
      {"invert", layout::kInvertButton},
      {"lower_panel", layout::kLowerPanel},
      {"vertical", layout::kVerticalDot},
      {"horizon", layout::kHorizonDot},
      {"clock_wise", layout::kClockWiseDot},
      {"counter_clock", layout::kCounterClockDot},
      {"quick_basic", layout::kQuickBasicDot},
      {"turbo_pascal", layout::kTurboPascalDot},
      {"turbo_c", layout::kTurboCDot},
      {"bottom_bar", layout::kBottomBar},
      {"mail_picture", layout::kMailPicture},
      {"web_picture", layout::kWebPicture},
      {"message_box", layout::kMessageBox},
      {"source_name_box", layout::kSourceNameBox},
      {"source_name_field", layout::kSourceNameField},
      {"source_name_input", point(layout::kSourceNameInput)},
  };
  for (const auto& n : kNamed) print(n.name, n.box);
  // The save question, with and without a current file name.
  for (const auto& [name, question] : {std::pair{"save_changes", tesserak::editor::kSaveChangesQuestion},
                                       std::pair{"save_icon", tesserak::editor::kSaveIconQuestion}}) {
    // The boxes are worked out from the length of the question, so each of the two texts needs its
    // own layout. Each gives three lines, such as save_changes_question, save_changes_yes and
    // save_changes_no.
    const layout::SaveQuestionBoxes q = layout::SaveQuestion(static_cast<int>(question.size()));
    print(std::string(name) + "_question", q.panel);
    print(std::string(name) + "_yes", q.yes);
    print(std::string(name) + "_no", q.no);
  }
  // Colours 0 to 15, so the last line of this group is swatch_15.
  for (int k = 0; k < 16; ++k) print("swatch_" + std::to_string(k), layout::Swatch(k));
  // Columns are the outer loop and each cell gives two lines: cell_0_0, preview_0_0, cell_0_1,
  // preview_0_1 and so on down column 0 before cell_1_0.
  for (int c = 0; c < layout::kGridCells; ++c) {
    for (int r = 0; r < layout::kGridCells; ++r) {
      const std::string at = std::to_string(c) + "_" + std::to_string(r);
      print("cell_" + at, layout::GridCell(c, r));
      print("preview_" + at, point(layout::PreviewPixel(c, r)));
    }
  }
  return 0;
}
