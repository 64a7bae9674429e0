// The whole editor fed a long random stream of mouse and keyboard input, with
// its invariants checked after every click.
#include "tests/editor/editor_fixture.h"
#include "tests/editor/monkey_stream.h"

namespace tesserak::testing {
namespace {

constexpr int kEvents = 100'000;

TEST(Monkey, LongRandomInputKeepsTheInvariants) {
  TempDir dir;
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());

  HeadlessPlatform host;
  const platform::Nanos streamEnd = Monkey(host.script(), 20261222).generate(kEvents);
  int runs = 0, clicks = 0;
  // QUIT, the close box and Esc end the editor; it is started again until the stream is used up.
  while (host.platform().now() < streamEnd) {
    editor::Editor editor(host.platform());
    const auto check = [&] {
      ++clicks;
      const auto& s = editor.state;
      const int active = s.frontActive ? s.frontColour : s.backColour;
      ASSERT_EQ(s.selection, active);
      ASSERT_EQ(SunkenSwatches(host), 1);
      ASSERT_TRUE(SwatchSunken(host, active));
      ASSERT_NE(FrontBoxSunken(host), BackBoxSunken(host)) << "exactly one box pressed in";
      ASSERT_EQ(FrontBoxSunken(host), s.frontActive);
      const auto wrong = CellNotShown(host.platform().screen(), s.canvas);
      ASSERT_FALSE(wrong) << "cell " << wrong->first << "," << wrong->second << " not shown as on the canvas";
      ASSERT_EQ(host.platform().liveSavedAreas(), 0);
      ASSERT_EQ(host.platform().mouse().counter(), 0);
    };
    editor.afterClick = [&] {
      ++clicks;
      check();
      if (::testing::Test::HasFatalFailure()) throw platform::ScriptStop{};
    };
    std::ostringstream console;
    std::istringstream input;
    try {
      EXPECT_EQ(editor.Run({}, console, input), 0);
    } catch (const platform::ScriptExhausted&) {
      ADD_FAILURE() << "the editor still waited for input at the end";
      break;
    } catch (const platform::ScriptStop&) {
      break;
    }
    ++runs;
  }
  std::filesystem::current_path(cwd);
  EXPECT_GT(clicks, 10'000);
  RecordProperty("runs", runs);
  RecordProperty("clicks", clicks);
  std::cout << "monkey: " << runs << " runs, " << clicks << " clicks\n";
}

}  // namespace
}  // namespace tesserak::testing
