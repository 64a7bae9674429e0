// tesserak's command line: help and version before graphics, "--" before a
// name that begins with a dash, a wrong option told in one line.
#include "editor/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tesserak::editor {
namespace {

// Checks how the arguments are sorted into file names, answers and errors. Take calls
// TakeCommandLine in the test's own process with string streams and gathers what it gave. No code
// means the editor goes on with the files; a code is the status to end with, 0 after help or
// version and 1 after a wrong option. The last test runs the built program through a shell to see
// the same from outside.
struct Taken {
  std::optional<int> code;
  std::string out, err;
  std::vector<std::string> files;
};

Taken Take(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Taken taken;
  taken.code = TakeCommandLine(args, out, err, taken.files);
  taken.out = out.str();
  taken.err = err.str();
  return taken;
}

TEST(EditorCommandLine, NamesAreTheFilesAndDashDashEndsTheOptions) {
  // An empty argument and a lone dash count as names. "--" itself is left out of the list, and
  // what follows it is a name even when it looks like an option, as "--help" does in the last
  // case.
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{}, {}},
      {{"icon.TES"}, {"icon.TES"}},
      {{"a.TES", "b.TES"}, {"a.TES", "b.TES"}},  // more than one: the editor opens none, as specified
      {{"--", "-x.TES"}, {"-x.TES"}},
      {{"./-x.TES"}, {"./-x.TES"}},
      {{""}, {""}},
      {{"-"}, {"-"}},
      {{"--", "--help"}, {"--help"}},
  };
  for (const auto& [args, files] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Taken taken = Take(args);
    EXPECT_EQ(taken.code, std::nullopt) << taken.err;
    EXPECT_EQ(taken.files, files);
    EXPECT_EQ(taken.out + taken.err, "");
  }
}

TEST(EditorCommandLine, HelpVersionAndWrongOptionsEndTheProgram) {
  // The option is answered although a file name comes before it, and the shortened "--he" counts
  // as --help.
  for (const char* option : {"--help", "-h", "--he"}) {
    const Taken help = Take({"icon.TES", option});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: tesserak [ICON.TES]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("goes after --, or as ./-NAME"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  for (const char* option : {"--version", "-V"}) {
    const Taken version = Take({option});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out,
              "tesserak (Tesserak) 1.22\nCopyright (C) 2026 Qorvin\n"
              "License GPLv2: GNU GPL version 2 <https://gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
  }
  // For a short option the message names the letter and the whole argument, '-x' in '-x.TES'. A
  // value given to --help is an error with status 1, not a request for help.
  const std::pair<std::string, std::string> wrong[] = {
      {"-x.TES", "tesserak: unknown option '-x' in '-x.TES' (usage: tesserak [ICON.TES]; tesserak --help)\n"},
      {"--bogus", "tesserak: unknown option '--bogus' (usage: tesserak [ICON.TES]; tesserak --help)\n"},
      {"--help=1", "tesserak: --help takes no value, not '1' (usage: tesserak [ICON.TES]; tesserak --help)\n"},
  };
  for (const auto& [arg, message] : wrong) {
    const Taken taken = Take({arg});
    EXPECT_EQ(taken.code, 1);
    EXPECT_EQ(taken.err, message);
    EXPECT_EQ(taken.out, "");
  }
}

// The program itself, with no display at all: help and version never try to
// open one, and leave no recovery folder behind.
TEST(EditorCommandLine, TheProgramAnswersWithoutGraphics) {
  if (std::string(TESSERAK_PATH).empty()) GTEST_SKIP() << "built without the SDL window (TESSERAK_SDL=OFF)";
  // The test does not create this folder, and the process id keeps its name apart from other runs,
  // so finding it at the end would mean the program made it.
  const std::string folder = ::testing::TempDir() + "tesserak-help-" + std::to_string(::getpid());
  // SDL is told to use X11 while no display is named, so a program that tried to open its window
  // first could not succeed.
  const std::string run = "cd '" + ::testing::TempDir() + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "
                          "XDG_STATE_HOME='" + folder + "' '" + TESSERAK_PATH + "' ";
  for (const std::string option : {"--help", "--version", "-h", "-V"}) {
    const std::string out = folder + ".out";
    const int status = std::system((run + option + " >'" + out + "' 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << option;
    std::ifstream in(out);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The letter h tells the cases apart: "--help" and "-h" contain it, "--version" and "-V" do
    // not.
    EXPECT_TRUE(text.starts_with(option.find('h') != std::string::npos ? "Usage: tesserak" : "tesserak (Tesserak) 1.22"))
        << text;
    std::remove(out.c_str());
  }
  EXPECT_FALSE(std::ifstream(folder).good()) << "no state folder made";
  // Writes to /dev/full fail as on a full disk, so help that could not be written must end with 1
  // instead of 0.
  const int full = std::system((run + "--help >/dev/full 2>/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(full), 1);
  const int wrong = std::system((run + "--nonsense >/dev/null 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(wrong), 1);
}

}  // namespace
}  // namespace tesserak::editor
