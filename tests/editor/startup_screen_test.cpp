// The screen the real editor draws at start-up, checked against the named
// layout: the layout itself, each element where it names it, and every label
// clear of the others and of the controls.
//
// With TESSERAK_FONT_PICTURES set to a folder, the label test also writes the
// start-up screen there as layout.png (1x) and layout-3x.png for a look by eye.
#include <cstdlib>

#include "platform/screenshot.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/text_ink.h"
#include "toolkit/pictures.h"

namespace tesserak::testing {
namespace {

TEST(Layout, NamesTheScreensFixedGeometry) {
  // The one place besides editor/layout.h that spells out the coordinates:
  // a change there changes the screen, and must change this table too.
  const struct {
    const char* name;
    // Boxes are given as x, y, width and height. The values right() and bottom() are the last
    // pixels covered, x + width and y + height, so the grid at 180 with width 200 has its right
    // line at 380.
    Box named, fixed;
  } kBoxes[] = {
      {"title bar", layout::kTitleBar, {5, 1, 630, 14}},
      {"close box", layout::kCloseBox, {624, 4, 9, 9}},
      {"toolbar", layout::kToolbar, {6, 16, 629, 50}},
      {"NEW", layout::kNewFrame, {20, 25, 40, 30}},
      {"OPEN", layout::kOpenFrame, {75, 25, 40, 30}},
      {"SAVE", layout::kSaveFrame, {130, 25, 40, 30}},
      {"SAVE AS", layout::kSaveAsFrame, {185, 25, 40, 30}},
      {"QUIT", layout::kQuitFrame, {240, 25, 40, 30}},
      {"file name bar", layout::kFileNameBar, {6, 67, 629, 25}},
      {"file name field", layout::kFileNameField, {160, 71, 400, 16}},
      {"work panel", layout::kWorkPanel, {170, 120, 330, 220}},
      {"grid", layout::kGrid, {180, 130, 200, 200}},
      {"first cell", layout::GridCell(0, 0), {180, 130, 5, 5}},
      {"last cell", layout::GridCell(39, 39), {375, 325, 5, 5}},
      {"preview frame", layout::kPreviewFrame, {413, 155, 50, 50}},
      {"Clear", layout::kClearButton, {410, 220, 60, 18}},
      {"Front box", layout::kFrontBox, {395, 272, 8, 8}},
      {"Back box", layout::kBackBox, {450, 272, 8, 8}},
      {"swatch 0", layout::Swatch(0), {390, 307, 10, 10}},
      {"swatch 7", layout::Swatch(7), {481, 307, 10, 10}},
      {"swatch 8", layout::Swatch(8), {390, 320, 10, 10}},
      {"swatch 13", layout::Swatch(13), {455, 320, 10, 10}},
      {"adjustment panel", layout::kAdjustmentPanel, {6, 362, 629, 50}},
      {"up arrow", layout::kUpArrow, {96, 369, 12, 12}},
      {"down arrow", layout::kDownArrow, {96, 395, 12, 12}},
      {"left arrow", layout::kLeftArrow, {81, 382, 12, 12}},
      {"right arrow", layout::kRightArrow, {111, 382, 12, 12}},
      {"Float", layout::kFloatButton, {191, 386, 6, 6}},
      {"Sink", layout::kSinkButton, {191, 399, 6, 6}},
      {"1 pixel", layout::kShadow1Button, {309, 386, 6, 6}},
      {"2 pixel", layout::kShadow2Button, {309, 399, 6, 6}},
      {"Increase", layout::kIncreaseButton, {439, 386, 6, 6}},
      {"Decrease", layout::kDecreaseButton, {439, 399, 6, 6}},
      {"Invert Color", layout::kInvertButton, {559, 388, 6, 6}},
      {"lower adjustment panel", layout::kLowerPanel, {6, 413, 629, 50}},
      {"Vertical", layout::kVerticalDot, {32, 437, 7, 7}},
      {"Horizon", layout::kHorizonDot, {32, 449, 7, 7}},
      {"Clock Wise", layout::kClockWiseDot, {127, 437, 7, 7}},
      {"Counter Clock", layout::kCounterClockDot, {127, 449, 7, 7}},
      {"Quick Basic", layout::kQuickBasicDot, {407, 437, 7, 7}},
      {"Turbo Pascal", layout::kTurboPascalDot, {507, 437, 7, 7}},
      {"Turbo C", layout::kTurboCDot, {507, 449, 7, 7}},
      {"bottom bar", layout::kBottomBar, {5, 465, 630, 14}},
      {"mail picture", layout::kMailPicture, {380, 467, 15, 9}},
      {"web picture", layout::kWebPicture, {100, 465, 17, 14}},
      {"message box", layout::kMessageBox, {230, 180, 160, 30}},
      {"source file dialog", layout::kSourceNameBox, {230, 180, 160, 70}},
      {"source file field", layout::kSourceNameField, {243, 215, 106, 16}},
      {"\"Save Changes ?\"", layout::SaveQuestion(14).panel, {234, 160, 172, 90}},
      {"its Yes", layout::SaveQuestion(14).yes, {259, 210, 40, 20}},
      {"its No", layout::SaveQuestion(14).no, {319, 210, 40, 20}},
      {"\" Save Icon ?\"", layout::SaveQuestion(12).panel, {242, 160, 156, 90}},
  };
  // EXPECT lets the loop go on, so one run lists all boxes that have moved. The SaveQuestion rows
  // show the panel following the length of its text: 12 characters instead of 14 make it 16 pixels
  // narrower and start it 8 further right, which keeps its middle at x = 320.
  for (const auto& b : kBoxes) EXPECT_EQ(b.named, b.fixed) << b.name;
  // The preview has one pixel per cell: cell 39 lies 39 pixels from cell 0, at 458 and 200. That
  // stays within the frame, which runs from 413 to 463 and from 155 to 205.
  EXPECT_EQ(layout::PreviewPixel(0, 0), (Point{419, 161}));
  EXPECT_EQ(layout::PreviewPixel(39, 39), (Point{458, 200}));
  // Typed text starts a few pixels inside its field, here 5 to the right of and 6 below the
  // field's corner at (160, 71).
  EXPECT_EQ(layout::kFileNameInput, (Point{165, 77}));
  EXPECT_EQ(layout::kFileNameLength, 49);
  EXPECT_EQ(layout::kSourceNameInput, (Point{248, 220}));
  EXPECT_EQ(layout::kSourceNameLength, 12);
  // The pointer's cell: the grid's far edge lines belong to the margin.
  EXPECT_EQ(layout::GridColumnAt(180), 0);
  // Cells are 5 pixels wide from x = 180: 379 is 199 pixels in and still in column 39, while 380
  // is already column 40, which is not part of the icon.
  EXPECT_EQ(layout::GridColumnAt(379), 39);
  EXPECT_EQ(layout::GridColumnAt(380), 40);
  EXPECT_EQ(layout::GridRowAt(134), 0);
  EXPECT_EQ(layout::GridRowAt(330), 40);
}

class StartupScreen : public ::testing::Test {
 protected:
  // Each test gets a fresh editor, run until the start-up screen is drawn and then stopped. The
  // test bodies only read what is left on the screen and in the state.
  void SetUp() override {
    run.script().wait(10).stop();
    run.runUntilStop();
  }
  int px(int x, int y) const { return run.pixel(x, y); }
  int px(Point p) const { return run.pixel(p.x, p.y); }
  // A raised bevel: white top and left, black bottom and right; sunken the other way.
  void expectBevel(const Box& b, bool raised) const {
    // Light and dark trade places for a sunken box. Samples are taken in the middle of each edge,
    // so the corners, where two edges meet, do not matter.
    const int light = raised ? 15 : 0, dark = raised ? 0 : 15;
    const Point c = b.centre();
    EXPECT_EQ(px(c.x, b.y), light) << "top of " << b.x << "," << b.y;
    EXPECT_EQ(px(b.x, c.y), light) << "left of " << b.x << "," << b.y;
    EXPECT_EQ(px(c.x, b.bottom()), dark) << "bottom of " << b.x << "," << b.y;
    EXPECT_EQ(px(b.right(), c.y), dark) << "right of " << b.x << "," << b.y;
  }
  // Declared in the fixture so that the finished screen stays readable through px after SetUp has
  // returned.
  EditorRun run;
};

TEST_F(StartupScreen, GridAndPreviewShowTheBlankCanvas) {
  const Box& grid = layout::kGrid;
  for (int i = 0; i <= 40; ++i) {
    EXPECT_EQ(px(layout::GridCell(i, 0).x, 200), 8) << "grid column line " << i;
    EXPECT_EQ(px(250, layout::GridCell(0, i).y), 8) << "grid row line " << i;
  }
  EXPECT_EQ(px(grid.right(), 200), 8);
  // One pixel beyond the lines on either side must be the work panel's light grey, so the grid may
  // not spill over its box.
  EXPECT_EQ(px(grid.x - 1, 200), 7);
  EXPECT_EQ(px(grid.right() + 1, 200), 7);
  EXPECT_EQ(px(250, grid.bottom() + 1), 7);
  EXPECT_TRUE(run.screenShowsCanvas());
  EXPECT_TRUE(run.cellShows(0, 0, 7));
  EXPECT_TRUE(run.cellShows(39, 39, 7));
  expectBevel(layout::kPreviewFrame, true);
  const Point first = layout::PreviewPixel(0, 0);
  EXPECT_EQ(px(first.x - 1, first.y - 1), 7) << "inside the frame, beside the first preview pixel";
}

TEST_F(StartupScreen, PaletteBoxesAndClearButton) {
  for (int k = 0; k < 16; ++k) {
    // The centre is well inside the bevel, so it shows the fill: swatch k shows colour k.
    EXPECT_EQ(px(layout::Swatch(k).centre()), k) << "swatch fill " << k;
    // Swatch 0 is the one pressed in, because the front colour starts as 0.
    expectBevel(layout::Swatch(k), k != 0);
  }
  // Counts sunken swatches through the fixture's own helper, so the helper is checked here against
  // the bevels read above.
  EXPECT_EQ(run.sunkenSwatches(), 1);
  // The Front box is pressed in because the front colour is the active one at start-up.
  expectBevel(layout::kFrontBox, false);  // pressed in
  expectBevel(layout::kBackBox, true);
  // Clear: a raised button with its caption in black.
  const Box& clear = layout::kClearButton;
  expectBevel(clear, true);
  EXPECT_EQ(px(clear.x + 2, clear.y + 2), 7);
  // Counts black pixels from (420, 225) to (460, 232), clear of the button's black bottom and
  // right edges. More than 10 shows that there is a caption without fixing the shape of its
  // letters.
  EXPECT_GT(run.host.count(clear.x + 10, clear.y + 5, clear.right() - 10, clear.y + 12, 0), 10);
  expectBevel(layout::kWorkPanel, true);
}

TEST_F(StartupScreen, BarsLinesAndPanels) {
  // At x = 600 the sample is taken far to the right of where the title's texts begin, so it reads
  // the bar's own colour.
  EXPECT_EQ(px(600, layout::kTitleBar.centre().y), 1);
  EXPECT_EQ(px(300, layout::kBottomBar.centre().y), 1);
  // Rows 1 and 15 are the first and last of the title bar. Row 479 is the last of the bottom bar,
  // 465 + 14, and 464 is the row just above it.
  for (int y : {1, 15, 464, 479}) EXPECT_EQ(px(320, y), 7) << "bar edge " << y;
  EXPECT_EQ(px(5, 200), 7);
  // The bars end at x = 635, so this line stands one pixel outside them.
  EXPECT_EQ(px(636, 200), 7);
  for (int y : layout::kSeparatorYs) EXPECT_EQ(px(600, y), 7) << "separator " << y;
  EXPECT_EQ(px(600, layout::kFileNameBar.bottom()), 7) << "the file name bar's lower edge";
  // This is the top row of the adjustment panel, and it has the panel's dark grey, not a light
  // edge line.
  EXPECT_EQ(px(600, 362), 8);
  for (const Box& panel : {layout::kToolbar, layout::kFileNameBar, layout::kAdjustmentPanel, layout::kLowerPanel})
    EXPECT_EQ(px(600, panel.centre().y), 8) << "panel at y " << panel.y;
  // The backdrop's medium shade alternates light grey and black pixels.
  EXPECT_EQ(px(600, 200) + px(601, 200), 7);
  // A sum of 7 leaves open which of the two pixels is the grey one. Taking the neighbour below as
  // well as the one to the right shows that the pattern alternates both ways.
  EXPECT_EQ(px(600, 200) + px(600, 201), 7);
  // The file name field: light grey, sunken, one row taller than its height.
  const Box& field = layout::kFileNameField;
  // Reading down from y = 71: a light row, the black upper edge at 72, the white lower edge at 87,
  // one more light row at 88, and the panel again at 89. The bevel thus starts one row below the
  // top of the box, and expectBevel would not fit it.
  EXPECT_EQ(px(300, field.y), 7);
  EXPECT_EQ(px(300, field.y + 1), 0);
  EXPECT_EQ(px(300, field.bottom()), 15);
  EXPECT_EQ(px(300, field.bottom() + 1), 7);
  EXPECT_EQ(px(300, field.bottom() + 2), 8);
}

TEST_F(StartupScreen, CloseBoxAndToolbarFrames) {
  const Box& close = layout::kCloseBox;
  expectBevel(close, true);
  EXPECT_EQ(px(close.x + 1, close.y + 1), 0);  // the cross
  // The face inside the bevel is 8 pixels wide, an even number, so the two strokes meet on a pair
  // of pixels, at offsets 4 and 5, and not on a single one.
  EXPECT_EQ(px(close.x + 4, close.y + 4), 0);
  EXPECT_EQ(px(close.x + 5, close.y + 4), 0);
  EXPECT_EQ(px(close.x + 8, close.y + 1), 0);
  // The grey pixel beside the stroke's end shows that the stroke is one pixel wide there, so the
  // face is not simply filled with black.
  EXPECT_EQ(px(close.x + 2, close.y + 1), 7);
  for (const Box& frame :
       {layout::kNewFrame, layout::kOpenFrame, layout::kSaveFrame, layout::kSaveAsFrame, layout::kQuitFrame}) {
    const Point c = frame.centre();
    // Toolbar frames are plain lines with the same grey on all four sides, so expectBevel does not
    // apply to them.
    EXPECT_EQ(px(frame.x, c.y), 7) << "frame " << frame.x;
    EXPECT_EQ(px(frame.right(), c.y), 7) << "frame " << frame.x;
    EXPECT_EQ(px(c.x, frame.y), 7) << "frame " << frame.x;
    EXPECT_EQ(px(c.x, frame.bottom()), 7) << "frame " << frame.x;
  }
  EXPECT_EQ(px(33, 28), 15);  // the NEW picture's first pixel
}

TEST_F(StartupScreen, AdjustmentControls) {
  for (const Box& arrow : {layout::kUpArrow, layout::kDownArrow, layout::kLeftArrow, layout::kRightArrow}) {
    expectBevel(arrow, true);
    EXPECT_EQ(px(arrow.x + 1, arrow.y + 1), 7);
    // The counted area leaves out the bevel and the outer part of the face. For the up arrow it
    // runs from (99, 371) to (106, 378). A low limit is enough, since the four triangles point in
    // different directions.
    EXPECT_GT(run.host.count(arrow.x + 3, arrow.y + 2, arrow.right() - 2, arrow.bottom() - 3, 8), 5) << "triangle";
  }
  for (const Box& button : {layout::kFloatButton, layout::kSinkButton, layout::kShadow1Button, layout::kShadow2Button,
                            layout::kIncreaseButton, layout::kDecreaseButton, layout::kInvertButton}) {
    expectBevel(button, true);
    // A plain grey centre: none of these buttons carries a mark at start-up.
    EXPECT_EQ(px(button.centre()), 7);
  }
  for (const Box& dot : {layout::kVerticalDot, layout::kHorizonDot, layout::kClockWiseDot, layout::kCounterClockDot,
                         layout::kQuickBasicDot, layout::kTurboPascalDot, layout::kTurboCDot}) {
    EXPECT_EQ(px(dot.x + 2, dot.y), 15) << "dot " << dot.x << "," << dot.y;      // white upper rim
    // The dots are round, so their rims are sampled at fixed offsets and not in the middle of the
    // edges as expectBevel does. Offset 7 is the last column of a dot of width 7.
    EXPECT_EQ(px(dot.x + 7, dot.y + 2), 0) << "dot " << dot.x << "," << dot.y;  // black lower right
    // The middle of each dot is the panel-button grey, so no option is shown as chosen before a
    // click.
    EXPECT_EQ(px(dot.x + 3, dot.y + 3), 7) << "dot " << dot.x << "," << dot.y;
  }
}

TEST_F(StartupScreen, InitialState) {
  const auto& s = run.state();
  EXPECT_TRUE(s.blank);
  // A new icon is blank but not saved: the two flags are independent, and both are checked for
  // that reason.
  EXPECT_FALSE(s.saved);
  EXPECT_TRUE(s.frontActive);
  EXPECT_EQ(s.frontColour, 0);
  // This is also the colour that fills the canvas below, so an untouched icon is all background.
  EXPECT_EQ(s.backColour, 7);
  EXPECT_EQ(s.selection, 0);
  EXPECT_EQ(s.lastKey, 1);
  EXPECT_TRUE(s.fileName.empty());
  // The loop covers the margin around the icon as well as the 40 by 40 cells. ASSERT stops at the
  // first wrong cell and spares one message for each of the others.
  for (int x = editor::kCanvasMin; x <= editor::kCanvasMax; ++x)
    for (int y = editor::kCanvasMin; y <= editor::kCanvasMax; ++y) ASSERT_EQ(s.canvas.at(x, y), 7);
  EXPECT_EQ(run.host.platform().mouse().counter(), 0) << "pointer shown";
  // Drawing the start-up screen must leave no saved piece of the screen behind, or the later
  // checks for 0 in the dialog tests would fail too.
  EXPECT_EQ(run.host.platform().liveSavedAreas(), 0);
}

// --- The labels

struct Label {
  // Position, size and colour are repeated here and not taken from the layout, so moving a label
  // on the screen means changing its row in Labels as well. The toolbar captions use size 2 and
  // the other labels 0.
  int x, y, size, colour;
  // A view does not own its text, so a row may only point to strings that live as long as the
  // static table.
  std::string_view text;
  InkBox area;  // where its pixels must stay
};

// Turns a width and height into the last column and row. The mail picture {380, 467, 15, 9}
// becomes 380 to 395 and 467 to 476.
InkBox Inclusive(const Box& b) { return {b.x, b.y, b.right(), b.bottom()}; }
// A panel or bar without its edge lines.
InkBox Inside(const Box& b) { return Inclusive(b.inset(1)); }
// A toolbar caption: inside its frame's lines, below the picture.
InkBox Caption(const Box& frame) { return {frame.x + 1, 46, frame.right() - 1, frame.bottom() - 1}; }

const std::vector<Label>& Labels() {
  // Built on the first call and then shared, so the returned reference stays valid for the rest of
  // the run.
  static const std::vector<Label> labels = {
      {10, 2, 0, 10, "TESSERAK Ver 1.22b", Inside(layout::kTitleBar)},
      {120, 2, 0, 10, "  - A Programmer's Icon Editor", Inside(layout::kTitleBar)},
      {34, 46, 2, 14, "NEW", Caption(layout::kNewFrame)},
      {88, 46, 2, 14, "OPEN", Caption(layout::kOpenFrame)},
      {142, 46, 2, 14, "SAVE", Caption(layout::kSaveFrame)},
      {192, 46, 2, 14, "SAVE AS", Caption(layout::kSaveAsFrame)},
      {253, 46, 2, 14, "QUIT", Caption(layout::kQuitFrame)},
      {75, 73, 0, 11, "Icon Filename", Inside(layout::kFileNameBar)},
      {410, 140, 0, 15, "Preview", Inside(layout::kWorkPanel)},
      {408, 270, 0, 10, "Front", Inside(layout::kWorkPanel)},
      {463, 270, 0, 10, "Back", Inside(layout::kWorkPanel)},
      {390, 290, 0, 11, "Color Palette", Inside(layout::kWorkPanel)},
      {35, 374, 0, 10, "Icon", Inside(layout::kAdjustmentPanel)},
      {15, 387, 0, 10, "Adjustment", Inside(layout::kAdjustmentPanel)},
      {203, 382, 0, 7, "Float", Inside(layout::kAdjustmentPanel)},
      {203, 395, 0, 7, "Sink", Inside(layout::kAdjustmentPanel)},
      {323, 382, 0, 7, "1 pixel", Inside(layout::kAdjustmentPanel)},
      {323, 395, 0, 7, "2 pixel", Inside(layout::kAdjustmentPanel)},
      {453, 382, 0, 7, "Increase", Inside(layout::kAdjustmentPanel)},
      {453, 395, 0, 7, "Decrease", Inside(layout::kAdjustmentPanel)},
      {175, 366, 0, 10, "Button Effect", Inside(layout::kAdjustmentPanel)},
      {295, 366, 0, 10, "Shadow Effect", Inside(layout::kAdjustmentPanel)},
      {435, 366, 0, 10, "Color Value", Inside(layout::kAdjustmentPanel)},
      {572, 378, 0, 10, "Invert", Inside(layout::kAdjustmentPanel)},
      {575, 390, 0, 10, "Color", Inside(layout::kAdjustmentPanel)},
      {35, 418, 0, 10, "Icon Flip", Inside(layout::kLowerPanel)},
      {45, 434, 0, 7, "Vertical", Inside(layout::kLowerPanel)},
      {45, 446, 0, 7, "Horizon", Inside(layout::kLowerPanel)},
      {135, 418, 0, 10, "Icon Rotate", Inside(layout::kLowerPanel)},
      {140, 434, 0, 7, "Clock Wise", Inside(layout::kLowerPanel)},
      {140, 446, 0, 7, "Counter Clock", Inside(layout::kLowerPanel)},
      {435, 418, 0, 10, "Generate Source Code", Inside(layout::kLowerPanel)},
      {420, 434, 0, 7, "Quick Basic", Inside(layout::kLowerPanel)},
      {520, 434, 0, 7, "Turbo Pascal", Inside(layout::kLowerPanel)},
      {520, 446, 0, 7, "Turbo C", Inside(layout::kLowerPanel)},
      {410, 465, 0, 11, editor::kContactEmail, Inside(layout::kBottomBar)},
      {130, 465, 0, 11, editor::kHomePage, Inside(layout::kBottomBar)},
  };
  return labels;
}

// The controls beside the labels, as the pixels they cover.
std::vector<InkBox> Controls() {
  std::vector<InkBox> c;
  // The 16 swatches go in as one box from the first to the last, so a label may not stand in the
  // gaps between them either.
  for (const Box& b : {layout::kCloseBox, layout::kGrid, layout::kPreviewFrame, layout::kClearButton,
                       layout::kFrontBox, layout::kBackBox, layout::Span(layout::Swatch(0), layout::Swatch(15)),
                       layout::kUpArrow, layout::kDownArrow, layout::kLeftArrow, layout::kRightArrow,
                       layout::kFloatButton, layout::kSinkButton, layout::kShadow1Button, layout::kShadow2Button,
                       layout::kIncreaseButton, layout::kDecreaseButton, layout::kInvertButton,
                       layout::kVerticalDot, layout::kHorizonDot, layout::kClockWiseDot, layout::kCounterClockDot,
                       layout::kQuickBasicDot, layout::kTurboPascalDot, layout::kTurboCDot, layout::kMailPicture,
                       layout::kWebPicture})
    c.push_back(Inclusive(b));
  const Box& field = layout::kFileNameField;
  c.push_back({field.x, field.y, field.right(), field.bottom() + 1});  // one row taller than its height
  // The toolbar frames' lines: captions stay inside them.
  for (const Box& f :
       {layout::kNewFrame, layout::kOpenFrame, layout::kSaveFrame, layout::kSaveAsFrame, layout::kQuitFrame}) {
    // Each frame is entered as four thin boxes, one per line. A single filled box would meet the
    // caption inside it, and the check for clear labels would fail on correct captions.
    c.push_back({f.x, f.y, f.right(), f.y}), c.push_back({f.x, f.bottom(), f.right(), f.bottom()});
    c.push_back({f.x, f.y, f.x, f.bottom()}), c.push_back({f.right(), f.y, f.right(), f.bottom()});
  }
  // A separator is one row high, so its first and last row are the same.
  for (int y : layout::kSeparatorYs) c.push_back({layout::kSeparatorLeft, y, layout::kSeparatorRight, y});
  return c;
}

// Where the text puts its pixels, drawn alone at (x, y).
std::vector<Point> PixelsOf(int x, int y, int size, std::string_view text) {
  // A screen of its own holds this text alone, so each white pixel found belongs to the text and
  // not to a neighbour or its black copy.
  HeadlessPlatform scratch;
  scratch.enterGraphics();
  // The style must be set before writing, and with the label's own size, or the shapes would not
  // match those on the real screen.
  scratch.platform().setTextStyle(2, 0, size);
  scratch.platform().setColour(15);
  scratch.platform().writeText(x, y, text);
  std::vector<Point> pixels;
  // Limits the search to the text's own box, both ends included, so the whole screen need not be
  // read for each label.
  const InkBox ink = InkOf(x, y, size, text);
  for (int py = ink.y1; py <= ink.y2; ++py)
    for (int px = ink.x1; px <= ink.x2; ++px)
      if (scratch.pixel(px, py) == 15) pixels.push_back({px, py});
  return pixels;
}

TEST_F(StartupScreen, LabelsStandWhereTheyAreAndClearOfEachOtherAndTheControls) {
  const auto& labels = Labels();
  const std::vector<InkBox> controls = Controls();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Label& l = labels[i];
    SCOPED_TRACE(std::string(l.text));
    // On the real screen: the label in its colour over its black copy.
    const std::vector<Point> pixels = PixelsOf(l.x, l.y, l.size, l.text);
    // With no pixels the count of wrong ones below would be 0 and the label would pass without
    // being looked at.
    ASSERT_FALSE(pixels.empty());
    int wrong = 0;
    // Adds 1 for each pixel that differs. This also catches something drawn over the label later,
    // since these pixels are read from the finished screen.
    for (const Point& p : pixels) wrong += px(p) != l.colour;
    EXPECT_EQ(wrong, 0) << "pixels of the label not in its colour";
    int shadow = 0;
    // The black copy lies one pixel left of and one below the label. The coloured text covers part
    // of it, so not all of its pixels can be black and only some are asked for.
    for (const Point& p : PixelsOf(l.x - 1, l.y + 1, l.size, l.text)) shadow += px(p) == 0;
    EXPECT_GT(shadow, 0) << "no black copy";

    const InkBox ink = ShadowInkOf(l.x, l.y, l.size, l.text);
    // The area is the panel, bar or toolbar frame the label belongs to, so a text that grows too
    // long for its place is caught even where it meets no control.
    EXPECT_TRUE(ink.inside(l.area)) << ink << " not inside " << l.area;
    // Starting at i + 1 compares each pair once and never a label with itself.
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const InkBox other = ShadowInkOf(labels[j].x, labels[j].y, labels[j].size, labels[j].text);
      EXPECT_FALSE(ink.intersects(other)) << ink << " meets " << labels[j].text << " " << other;
    }
    for (const InkBox& control : controls)
      EXPECT_FALSE(ink.intersects(control)) << ink << " meets the control at " << control;
  }

  const char* folder = std::getenv("TESSERAK_FONT_PICTURES");
  // An unset and an empty variable both mean that no pictures are wanted. The checks above have
  // run by then, and since most use EXPECT, a failed one still lets the pictures be written.
  if (folder == nullptr || *folder == '\0') return;
  // The screen holds colour numbers, so the colour registers are needed as well to turn them into
  // RGB.
  const imageio::RgbImage screen = platform::ScreenImage(run.host.platform().screen(), run.host.platform().dac());
  WritePng(screen, std::string(folder) + "/layout.png");
  WritePng(Enlarged(screen, 3), std::string(folder) + "/layout-3x.png");
}

TEST_F(StartupScreen, BottomBarPicturesFillTheirBoxes) {
  const struct {
    const char* name;
    // Both drawing functions take the platform and the top left corner, so one loop can test them
    // at the place the layout names.
    void (*draw)(platform::Platform&, int, int);
    Box box;
  } kPictures[] = {{"mail", toolkit::DrawMailPicture, layout::kMailPicture},
                   {"web", toolkit::DrawWebPicture, layout::kWebPicture}};
  for (const auto& picture : kPictures) {
    SCOPED_TRACE(picture.name);
    // Drawn alone on two backgrounds, so that none of its colours hides.
    InkBox drawn;
    // A black pixel cannot be seen on background 0 but can on 15, and a white one the other way
    // round. Since drawn is declared outside the loop, it collects the pixels found on both.
    for (int background : {0, 15}) {
      HeadlessPlatform scratch;
      scratch.enterGraphics();
      scratch.fillScreen(background);
      picture.draw(scratch.platform(), picture.box.x, picture.box.y);
      for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x)
          if (scratch.pixel(x, y) != background) drawn.add(x, y);
    }
    // All four sides must match exactly: a picture smaller than its box fails just as one that
    // spills over it does.
    EXPECT_EQ(drawn.x1, picture.box.x);
    EXPECT_EQ(drawn.y1, picture.box.y);
    EXPECT_EQ(drawn.x2, picture.box.right());
    EXPECT_EQ(drawn.y2, picture.box.bottom());
    // The real screen shows it there.
    HeadlessPlatform scratch;
    scratch.enterGraphics();
    // Colour 1 is that of the bottom bar, so the picture is drawn here on the same ground as on
    // the real screen.
    scratch.fillScreen(1);
    picture.draw(scratch.platform(), picture.box.x, picture.box.y);
    int shown = 0;
    for (int y = picture.box.y; y <= picture.box.bottom(); ++y) {
      for (int x = picture.box.x; x <= picture.box.right(); ++x) {
        // A pixel of colour 1 could be bare background, so it says nothing about the picture and
        // is left out of the comparison.
        if (scratch.pixel(x, y) == 1) continue;
        ASSERT_EQ(px(x, y), scratch.pixel(x, y)) << x << "," << y;
        ++shown;
      }
    }
    // Guards against an empty comparison: if nearly all pixels were skipped, the loop above would
    // have proved nothing.
    EXPECT_GT(shown, 20);
  }
}

}  // namespace
}  // namespace tesserak::testing
