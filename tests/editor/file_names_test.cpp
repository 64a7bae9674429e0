// Icon files with awkward names and files that change under the editor.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "editor/file_names.h"
#include "iconfile/icon_codec.h"
#include "tests/editor/editor_fixture.h"

namespace tesserak::testing {
namespace {

// One colour in every cell lets a test recognise a loaded icon from a few cells, and the back
// colour is stored apart from them.
std::vector<std::uint8_t> Uniform(std::int16_t back, std::int16_t colour) {
  iconfile::IconCells cells{};
  for (auto& column : cells) column.fill(colour);
  return iconfile::Serialize(back, cells);
}

TEST(PathFromCp437, RefusesEmptyNamesAndControlCodes) {
  EXPECT_FALSE(PathFromCp437(""));
  EXPECT_FALSE(PathFromCp437("\x01"));  // the input line's Esc marker
  EXPECT_FALSE(PathFromCp437("A\x1B.TES"));
  // The length is given because a plain literal would end at the zero byte and test the harmless
  // name "A" instead.
  EXPECT_FALSE(PathFromCp437(std::string_view("A\0B", 3)));
  EXPECT_EQ(PathFromCp437("ICONS/DISK.TES"), std::filesystem::path("ICONS/DISK.TES"));
  EXPECT_EQ(PathFromCp437("\x81\xE1.TES"), std::filesystem::path("\xC3\xBC\xC3\x9F.TES"));  // u umlaut, sharp s
}

// The typed bytes are converted only for the file system: the file on disk has the UTF-8 name,
// while the editor's file name keeps the code page 437 bytes. NEW comes between saving and opening
// so that the painted cell can only come from the file.
TEST(FileNames, SpacesAndCodePage437NamesAreStoredAsUtf8) {
  TempDir dir;
  // "été x.tes" typed in code page 437.
  const std::string typed = dir.name("\x82t\x82 x.tes");
  EditorRun run;
  run.script().wait(10).click(SwatchX(12), SwatchY(12)).click(GridX(7), GridY(9));
  Command(run.script(), layout::kSaveAsFrame);
  TypeLine(run.script(), typed).wait(200).key(' ').wait(50);
  Command(run.script(), layout::kNewFrame);  // NEW
  Command(run.script(), layout::kOpenFrame);
  TypeLine(run.script(), typed).wait(100).stop();
  run.runUntilStop();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "\xC3\xA9t\xC3\xA9 x.tes"));
  EXPECT_EQ(run.state().canvas.at(7, 9), 12);
  EXPECT_EQ(run.state().fileName, typed);
}

// These bytes are already UTF-8 and must not go through the code page 437 conversion used for
// typed names, which would turn them into another name and end in a message.
TEST(FileNames, CommandLineNamesAreSystemPaths) {
  // UTF-8 names, one with letters that code page 437 lacks.
  for (const char* file : {"gr\xC3\xBCn.tes", "\xE5\x9B\xBE\xE6\xA0\x87 1.tes"}) {
    TempDir dir;
    const std::string name = dir.name(file);
    WriteBytes(name, Uniform(7, 6));
    EditorRun run;
    run.script().wait(10).call([&] {
      EXPECT_FALSE(run.messageShowing()) << file;
      EXPECT_EQ(run.state().canvas.at(9, 9), 6) << file;
    });
    run.script().key(27);
    EXPECT_EQ(run.run({name}), 0);
  }
}

// No Enter is sent after the name: the input line closes by itself at the 49th character, and the
// save goes ahead.
TEST(FileNames, FortyNineCharactersEndTheInputByThemselves) {
  TempDir dir;
  const std::string prefix = dir.name("");
  // Keeps the subtraction below from wrapping, as sizes are unsigned. A folder prefix of 20
  // characters, for example, leaves 49 - 20 - 4 = 25 letters before the extension.
  ASSERT_LT(prefix.size(), 40u);
  const std::string name = prefix + std::string(49 - prefix.size() - 4, 'n') + ".TES";
  ASSERT_EQ(name.size(), 49u);
  EditorRun run;
  run.script().wait(10).click(GridX(0), GridY(0));
  Command(run.script(), layout::kSaveAsFrame).type(name).wait(200).call([&] { EXPECT_TRUE(run.showsMessage("File Saved")); });
  run.script().key(' ').wait(50).stop();
  run.runUntilStop();
  EXPECT_EQ(run.state().fileName, name);
  EXPECT_EQ(std::filesystem::file_size(name), iconfile::kFileSize);
}

TEST(FileNames, ReadOnlyFileOpens) {
  TempDir dir;
  const std::string name = dir.name("ro.tes");
  WriteBytes(name, Uniform(7, 9));
  ::chmod(name.c_str(), 0444);
  EditorRun run;
  Command(run.script().wait(10), layout::kOpenFrame);
  TypeLine(run.script(), name).wait(100).stop();
  run.runUntilStop();
  EXPECT_EQ(run.state().canvas.at(20, 20), 9);
  EXPECT_TRUE(run.state().saved);
}

// Renaming over a file swaps it in one step, so a reader that opens it once gets either the old or
// the new content. A load that opened the file twice could combine the two.
TEST(FileNames, LoadingWhileAnotherProcessReplacesTheFileGivesOneWholeVersion) {
  TempDir dir;
  const std::string name = dir.name("busy.tes");
  const auto a = Uniform(7, 1), b = Uniform(0, 14);
  WriteBytes(name, a);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child never leaves this loop and so never reaches the parent's checks or the removal of
  // the folder; the signal after the loads ends it.
  if (writer == 0) {
    // Replace the file again and again, alternating its two versions, as an editor saving would.
    for (int i = 0;; ++i) {
      const std::string temp = name + ".new";
      // Starts with b, since the file already holds a, so the first replacement is a real change.
      WriteBytes(temp, i % 2 ? a : b);
      std::rename(temp.c_str(), name.c_str());
    }
  }
  HeadlessPlatform host;
  host.enterGraphics();
  editor::Editor editor(host.platform());
  editor.state.frontActive = true;
  int seenA = 0, seenB = 0;
  for (int i = 0; i < 300; ++i) {
    editor.LoadIcon(name);
    ASSERT_TRUE(editor.state.saved) << "load " << i;
    // Cleared so that the next pass proves its own load succeeded and does not see the flag of
    // this one.
    editor.state.saved = false;
    const auto& c = editor.state.canvas;
    // Back colour, first cell and last cell must all belong to the same version. Back colour 7
    // with a 14 in either corner matches neither test and counts as mixed.
    const bool isA = editor.state.backColour == 7 && c.at(0, 0) == 1 && c.at(39, 39) == 1;
    const bool isB = editor.state.backColour == 0 && c.at(0, 0) == 14 && c.at(39, 39) == 14;
    ASSERT_TRUE(isA || isB) << "a mixed icon in load " << i;
    seenA += isA;
    seenB += isB;
  }
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  EXPECT_GT(seenA + seenB, 0);
}

}  // namespace
}  // namespace tesserak::testing
