// The window's title names the file open: typed names in code page 437 shown
// in UTF-8, the command-line file by its base name, plain "Tesserak" without.
#include "codepage/codepage.h"
#include "iconfile/icon_codec.h"
#include "tests/editor/editor_fixture.h"

namespace tesserak::testing {
namespace {

constexpr Box kNew = layout::kNewFrame, kOpen = layout::kOpenFrame, kSave = layout::kSaveFrame,
              kSaveAs = layout::kSaveAsFrame;
const std::string kDash = " \xE2\x80\x94 ";  // an em dash between spaces

void WriteIcon(const std::string& path, std::int16_t colour) {
  iconfile::IconCells cells{};
  for (auto& column : cells) column.fill(colour);
  WriteBytes(path, iconfile::Serialize(7, cells));
}

TEST(WindowTitle, NamesTheFileOpen) {
  EXPECT_EQ(editor::WindowTitle(""), "Tesserak");
  EXPECT_EQ(editor::WindowTitle("E2E.TES"), "Tesserak" + kDash + "E2E.TES");
  struct Case {
    std::string argument, shown;
  };
  const Case cases[] = {
      {"ICON.TES", "ICON.TES"},
      {"/home/ann/icons/ICON.TES", "ICON.TES"},
      {"../gr\xC3\xBCn.tes", "gr\xC3\xBCn.tes"},
      {"latin1/gr\xFCn.tes", "gr\xEF\xBF\xBDn.tes"},  // not UTF-8: a replacement character
  };
  for (const Case& c : cases) EXPECT_EQ(editor::CommandLineFileName(c.argument), c.shown) << c.argument;
}

TEST(WindowTitle, FollowsOpenSaveAndNew) {
  TempDir dir;
  const std::string start = dir.name("START.TES"), saved = dir.name("\x82t\x82.tes"), missing = dir.name("NONE.TES");
  WriteIcon(start, 4);
  EditorRun run;
  const auto& backend = run.host.script();
  const std::string savedUtf8 = codepage::Cp437ToUtf8(saved);
  auto expectTitle = [&](const std::string& want) {
    run.script().call([&backend, want] { EXPECT_EQ(backend.title(), want); });
  };
  run.script().wait(10);
  expectTitle("Tesserak" + kDash + "START.TES");  // the command-line file, by its base name
  run.script().call([&] { EXPECT_TRUE(run.state().fileName.empty()); });
  Command(run.script(), kSave);  // no current name: SAVE asks
  TypeLine(run.script(), saved).wait(200);
  expectTitle("Tesserak" + kDash + savedUtf8);  // already while "File Saved" shows
  run.script().key(' ').wait(50);
  Command(run.script(), kNew);
  expectTitle("Tesserak");
  Command(run.script(), kOpen);
  TypeLine(run.script(), start).wait(100);
  expectTitle("Tesserak" + kDash + start);  // a typed name as typed
  Command(run.script(), kOpen);
  TypeLine(run.script(), missing);
  ExpectMessage(run, "File NOT found !");
  expectTitle("Tesserak");
  run.script().stop();
  run.runUntilStop({start});
  const std::vector<std::string> want = {"Tesserak" + kDash + "START.TES", "Tesserak" + kDash + savedUtf8, "Tesserak",
                                         "Tesserak" + kDash + start, "Tesserak"};
  EXPECT_EQ(backend.titles(), want) << "each change set once";
}

TEST(WindowTitle, CommandLineNameGoesWithTheFileNameBar) {
  TempDir dir;
  const std::string start = dir.name("START.TES");
  WriteIcon(start, 4);
  // A failed load from the command line names nothing.
  {
    EditorRun run;
    ExpectMessage(run, "File NOT found !").key(27).wait(50).key('n').wait(50);
    run.run({dir.name("NONE.TES")});
    EXPECT_TRUE(run.host.script().titles().empty());
  }
  // OPEN, SAVE AS and NEW clear the bar, and the command-line name with it,
  // even when nothing is typed; Clear and the transformations keep it.
  for (const Box& command : {kOpen, kSaveAs, kNew}) {
    EditorRun run;
    const auto& backend = run.host.script();
    run.script().wait(10).click(kClear.x, kClear.y).wait(400).click(GridX(3), GridY(3));
    run.script().call([&] { EXPECT_EQ(backend.title(), "Tesserak" + kDash + "START.TES"); });
    Command(run.script(), command);
    if (command.x != kNew.x) TypeLine(run.script(), "").wait(400);  // past a cursor blink
    run.script().stop();
    run.runUntilStop({start});
    EXPECT_EQ(backend.title(), "Tesserak") << "after the command at x " << command.x;
  }
}

}  // namespace
}  // namespace tesserak::testing
