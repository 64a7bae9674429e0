// The screen the editor draws at start-up, checked at the layout's coordinates.
#include "tests/editor/editor_fixture.h"

namespace tesserak::testing {
namespace {

class StartupScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    run.script().wait(10).stop();
    run.runUntilStop();
  }
  int px(int x, int y) const { return run.pixel(x, y); }
  // A raised bevel (x, y, w, h): white top and left, black bottom and right.
  void expectBevel(int x, int y, int w, int h, bool raised) const {
    const int light = raised ? 15 : 0, dark = raised ? 0 : 15;
    EXPECT_EQ(px(x + w / 2, y), light) << "top of " << x << "," << y;
    EXPECT_EQ(px(x, y + h / 2), light) << "left of " << x << "," << y;
    EXPECT_EQ(px(x + w / 2, y + h), dark) << "bottom of " << x << "," << y;
    EXPECT_EQ(px(x + w, y + h / 2), dark) << "right of " << x << "," << y;
  }
  EditorRun run;
};

TEST_F(StartupScreen, GridAndPreviewShowTheBlankCanvas) {
  for (int i = 0; i <= 40; ++i) {
    EXPECT_EQ(px(180 + 5 * i, 200), 8) << "grid column line " << i;
    EXPECT_EQ(px(250, 130 + 5 * i), 8) << "grid row line " << i;
  }
  EXPECT_EQ(px(179, 200), 7);
  EXPECT_EQ(px(381, 200), 7);
  EXPECT_EQ(px(250, 331), 7);
  EXPECT_TRUE(run.screenShowsCanvas());
  EXPECT_TRUE(run.cellShows(0, 0, 7));
  EXPECT_TRUE(run.cellShows(39, 39, 7));
  expectBevel(413, 155, 50, 50, true);  // preview frame
  EXPECT_EQ(px(418, 160), 7);           // inside the frame, left of the first preview pixel
}

TEST_F(StartupScreen, PaletteBoxesAndClearButton) {
  for (int k = 0; k < 16; ++k) {
    const int x = 390 + 13 * (k % 8), y = k < 8 ? 307 : 320;
    EXPECT_EQ(px(x + 5, y + 5), k) << "swatch fill " << k;
    expectBevel(x, y, 10, 10, k != 0);
  }
  EXPECT_EQ(run.sunkenSwatches(), 1);
  expectBevel(395, 272, 8, 8, false);  // Front box pressed in
  expectBevel(450, 272, 8, 8, true);
  // Clear: a raised button of 60 x 18 with its caption in black.
  expectBevel(410, 220, 60, 18, true);
  EXPECT_EQ(px(412, 222), 7);
  EXPECT_GT(run.host.count(420, 225, 460, 232, 0), 10);
  expectBevel(170, 120, 330, 220, true);  // work panel
}

TEST_F(StartupScreen, BarsLinesAndPanels) {
  EXPECT_EQ(px(600, 8), 1);    // title bar
  EXPECT_EQ(px(300, 472), 1);  // bottom bar
  for (int y : {1, 15, 464, 479}) EXPECT_EQ(px(320, y), 7) << "bar edge " << y;
  EXPECT_EQ(px(5, 200), 7);
  EXPECT_EQ(px(636, 200), 7);
  for (int y : {66, 92, 361, 363, 413}) EXPECT_EQ(px(600, y), 7) << "separator " << y;
  EXPECT_EQ(px(600, 362), 8);
  EXPECT_EQ(px(600, 30), 8);   // toolbar
  EXPECT_EQ(px(600, 80), 8);   // file name bar
  EXPECT_EQ(px(600, 400), 8);  // adjustment panel
  EXPECT_EQ(px(600, 450), 8);  // lower adjustment panel
  // The backdrop's medium shade alternates light grey and black pixels.
  EXPECT_EQ(px(600, 200) + px(601, 200), 7);
  EXPECT_EQ(px(600, 200) + px(600, 201), 7);
  // The file name field: light grey, sunken, one row taller than its height.
  EXPECT_EQ(px(300, 71), 7);
  EXPECT_EQ(px(300, 72), 0);
  EXPECT_EQ(px(300, 87), 15);
  EXPECT_EQ(px(300, 88), 7);
  EXPECT_EQ(px(300, 89), 8);
}

TEST_F(StartupScreen, CloseBoxAndToolbarFrames) {
  expectBevel(624, 4, 9, 9, true);
  EXPECT_EQ(px(625, 5), 0);  // the cross
  EXPECT_EQ(px(628, 8), 0);
  EXPECT_EQ(px(629, 8), 0);
  EXPECT_EQ(px(632, 5), 0);
  EXPECT_EQ(px(626, 5), 7);
  for (int left : {20, 75, 130, 185, 240}) {
    EXPECT_EQ(px(left, 40), 7) << "frame " << left;
    EXPECT_EQ(px(left + 40, 40), 7) << "frame " << left;
    EXPECT_EQ(px(left + 20, 25), 7) << "frame " << left;
    EXPECT_EQ(px(left + 20, 55), 7) << "frame " << left;
  }
  EXPECT_EQ(px(33, 28), 15);  // the NEW picture's first pixel
}

TEST_F(StartupScreen, AdjustmentControls) {
  expectBevel(96, 369, 12, 12, true);   // up
  expectBevel(96, 395, 12, 12, true);   // down
  expectBevel(81, 382, 12, 12, true);   // left
  expectBevel(111, 382, 12, 12, true);  // right
  EXPECT_EQ(px(97, 370), 7);
  EXPECT_GT(run.host.count(99, 371, 106, 378, 8), 5) << "up triangle";
  for (int left : {191, 309, 439}) {
    expectBevel(left, 386, 6, 6, true);
    expectBevel(left, 399, 6, 6, true);
    EXPECT_EQ(px(left + 3, 389), 7);
  }
  expectBevel(559, 388, 6, 6, true);
  for (auto [x, y] : {std::pair{32, 437}, {32, 449}, {127, 437}, {127, 449}, {407, 437}, {507, 437}, {507, 449}}) {
    EXPECT_EQ(px(x + 2, y), 15) << "dot " << x << "," << y;     // white upper rim
    EXPECT_EQ(px(x + 7, y + 2), 0) << "dot " << x << "," << y;  // black lower right
    EXPECT_EQ(px(x + 3, y + 3), 7) << "dot " << x << "," << y;
  }
}

TEST_F(StartupScreen, InitialState) {
  const auto& s = run.state();
  EXPECT_TRUE(s.blank);
  EXPECT_FALSE(s.saved);
  EXPECT_TRUE(s.frontActive);
  EXPECT_EQ(s.frontColour, 0);
  EXPECT_EQ(s.backColour, 7);
  EXPECT_EQ(s.selection, 0);
  EXPECT_EQ(s.lastKey, 1);
  EXPECT_TRUE(s.fileName.empty());
  for (int x = editor::kCanvasMin; x <= editor::kCanvasMax; ++x)
    for (int y = editor::kCanvasMin; y <= editor::kCanvasMax; ++y) ASSERT_EQ(s.canvas.at(x, y), 7);
  EXPECT_EQ(run.host.platform().mouse().counter(), 0) << "pointer shown";
  EXPECT_EQ(run.host.platform().liveSavedAreas(), 0);
}

}  // namespace
}  // namespace tesserak::testing
