// The message box: placement, and the three ways it closes.
#include "tests/editor/editor_fixture.h"
#include "toolkit/primitives.h"

namespace tesserak::testing {
namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.enterGraphics();
    toolkit::FillPanel(host.platform(), 200, 150, 240, 100, 2, 0);  // something to restore
    before = snapshot();
  }
  // Reads the pixels row by row in a fixed order, so two snapshots are equal only if the whole
  // rectangle is the same.
  std::vector<int> snapshot() const {
    std::vector<int> v;
    for (int y = 170; y <= 220; ++y)
      for (int x = 220; x <= 400; ++x) v.push_back(host.pixel(x, y));
    return v;
  }
  // Shows the message; returns the virtual time it stayed up.
  platform::Nanos show(std::string_view text) {
    const platform::Nanos start = host.platform().now();
    editor.MessageBox(text);
    return host.platform().now() - start;
  }

  // Declared before the editor, which is built on its platform and must be destroyed first.
  HeadlessPlatform host;
  editor::Editor editor{host.platform()};
  std::vector<int> before;
};

TEST_F(MessageBoxTest, TextIsCentredOnX310) {
  // At 8 pixels a character, 10 characters are 80 wide and start at 310 - 40 = 270; 15 are 120
  // wide and start at 310 - 60 = 250.
  for (auto [text, left] : {std::pair{std::string_view("File Saved"), 270}, {"No Icon Found !", 250}}) {
    // Queued before show(), because MessageBox returns only once the box has closed; the checks
    // run while it is up.
    host.script().call([&, left = left] {
      // Cyan text from its left edge, its black copy one pixel left and down.
      EXPECT_GT(host.count(left, 192, left + 7, 199, 11), 0);
      EXPECT_EQ(host.count(230, 185, left - 1, 205, 11), 0);
      EXPECT_EQ(host.pixel(235, 195), 5);
      EXPECT_EQ(host.pixel(230, 180), 15);
      EXPECT_EQ(host.pixel(232, 208), 15);  // inner sunken edge's bottom
    });
    host.script().key(' ');
    show(text);
    // The key that closed the box is still queued and would close the next one at once.
    host.platform().readKey();
  }
}

TEST_F(MessageBoxTest, KeyClosesItAndStaysQueued) {
  host.script().wait(500).key(27);
  const auto shown = show("File Saved");
  EXPECT_GE(shown, 500 * platform::kMillisecond);
  EXPECT_LT(shown, 700 * platform::kMillisecond);
  EXPECT_EQ(snapshot(), before);
  ASSERT_TRUE(host.platform().keyWaiting());
  EXPECT_EQ(host.platform().readKey(), 27);
  EXPECT_EQ(host.platform().liveSavedAreas(), 0);
}

TEST_F(MessageBoxTest, ClickClosesItWhenReleased) {
  // The press comes at 300 ms and the release at 1300 ms, so the box has to outlast the press by
  // the full second. The click is far from the box, as any place will do.
  host.script().wait(300).move(50, 50).press().wait(1000).call([&] {
    EXPECT_EQ(host.pixel(235, 195), 5) << "still shown while the button is held";
  });
  host.script().release();
  const auto shown = show("File Saved");
  EXPECT_GE(shown, 1300 * platform::kMillisecond);
  EXPECT_LT(shown, 1500 * platform::kMillisecond);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(host.platform().mouse().counter(), 0);
}

TEST_F(MessageBoxTest, ClosesAfterThirtyThreeTenths) {
  // With no script, only the timeout can close the box: 33 tenths are 3300 ms, and the upper bound
  // allows less than one tenth more.
  const auto shown = show("Invalid Format !");
  EXPECT_GE(shown, 3300 * platform::kMillisecond);
  EXPECT_LT(shown, 3400 * platform::kMillisecond);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(host.platform().liveSavedAreas(), 0);
}

}  // namespace
}  // namespace tesserak::testing
