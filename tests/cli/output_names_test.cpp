// The output names of tes2png, png2tes and tes2ico: a name made from the
// input's replaces no file unless forced, a name of an open descriptor is
// written to that descriptor, and a reader that has gone gives exit code 3.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "png2tes/png2tes.h"
#include "tes2ico/tes2ico.h"
#include "tes2png/tes2png.h"
#include "tests/imageio/png_maker.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::testing {
namespace {

// The exit code of the program run with arguments, its standard output a
// pipe that nobody reads any more, its standard error to errFile; -1 when a
// signal ended it.
int RunWithGoneReader(const std::string& program, const std::vector<std::string>& args,
                             const std::string& errFile) {
  int ends[2];
  if (::pipe(ends) != 0) return -2;
  ::close(ends[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || ::dup2(ends[1], 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The rule every tool keeps: a file at the name made from the input's stays
// (also a link there, even one that leads nowhere) unless -f or --force is
// given; a named output is replaced.
void ExpectDerivedNameKeptUnlessForced(const ToolRun& run, const std::string& program, const std::string& input,
                                              const std::vector<std::uint8_t>& inputBytes, const std::string& derived) {
  TempFolder dir;
  WriteBytes(dir / input, inputBytes);
  const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
  WriteBytes(dir / derived, mine);
  const long files = dir.entries();
  const RunResult refused = RunTool(run, {dir / input});
  EXPECT_EQ(refused.code, 3);
  EXPECT_EQ(refused.err, program + ": " + (dir / derived) + " exists; name it as the output, or use --force to replace it\n");
  EXPECT_EQ(ReadBytes(dir / derived), mine);
  EXPECT_EQ(dir.entries(), files) << "nothing written";

  std::filesystem::remove(dir / derived);
  std::filesystem::create_symlink("elsewhere", dir / derived);
  EXPECT_EQ(RunTool(run, {dir / input}).code, 3) << "a link that leads nowhere";
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  std::filesystem::remove(dir / derived);

  for (const std::vector<std::string>& args : {std::vector<std::string>{dir / input, "--force"}, {"-f", dir / input},
                                               {dir / input, dir / derived}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    WriteBytes(dir / derived, mine);
    const RunResult replaced = RunTool(run, args);
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_NE(ReadBytes(dir / derived), mine);
  }
  EXPECT_EQ(ReadBytes(dir / input), inputBytes);
}

// A program's output named as an open descriptor: /dev/stdout, /dev/fd/N
// and a link to one are written to the descriptor the shell opened (here for
// appending), and gets what a file of that name would; another link of /proc
// is refused; a reader that has gone gives exit code 3, not death by SIGPIPE.
void ExpectDescriptorNamesWrittenAsDescriptors(const std::string& program, const std::string& name,
                                                      const std::string& inputPath) {
  TempFolder dir;
  const std::string in = "'" + inputPath + "'";
  const std::string err = " 2>'" + (dir / "err") + "'";
  ASSERT_EQ(RunProgram(program, in + " '" + (dir / "named") + "'", err), 0) << TextOf(dir / "err");
  const std::string expected = "keep\n" + TextOf(dir / "named");
  std::filesystem::create_symlink("/dev/stdout", dir / "link");
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/stdout", ">>'" + (dir / "log") + "'"},
      {"/dev/fd/3", "3>>'" + (dir / "log") + "' >/dev/null"},
      {"/dev/stderr", "2>>'" + (dir / "log") + "' >/dev/null"},
      {dir / "link", ">>'" + (dir / "log") + "'"},
  };
  for (const auto& [output, redirection] : cases) {
    SCOPED_TRACE(output);
    WriteBytes(dir / "log", {'k', 'e', 'e', 'p', '\n'});
    const std::string errTo = output == "/dev/stderr" ? "" : err;
    EXPECT_EQ(RunProgram(program, in + " '" + output + "'", redirection + errTo), 0) << TextOf(dir / "err");
    EXPECT_EQ(TextOf(dir / "log"), expected) << "appended to, not replaced";
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));

  const std::string copy = dir / "program";
  std::filesystem::copy_file(program, copy);
  const std::vector<std::uint8_t> binary = ReadBytes(copy);
  EXPECT_EQ(RunProgram(copy, in + " /proc/self/exe", err), 3);
  EXPECT_EQ(TextOf(dir / "err"), name + ": cannot write /proc/self/exe: it is a link of /proc, not a file name\n");
  EXPECT_EQ(ReadBytes(copy), binary) << "the program itself is not replaced";

  EXPECT_EQ(RunWithGoneReader(program, {inputPath, "/dev/stdout"}, dir / "err"), 3);
  EXPECT_NE(TextOf(dir / "err").find("Broken pipe"), std::string::npos) << TextOf(dir / "err");
}

struct Tool {
  std::string name;
  ToolRun run;
  std::string path;
  std::string input;  // a name for its input, and the name made from it
  std::vector<std::uint8_t> inputBytes;
  std::string derived;
};

std::vector<Tool> Tools() {
  const auto icon = iconfile::Serialize(3, PatternCells());
  const auto png = MakeRgbaPng(8, 8, [](int x, int) { return std::vector<unsigned>{unsigned(x * 30), 0, 0, 255}; });
  return {
      {"tes2png", tes2png::RunTes2png, TES2PNG_PATH, "trash.TES", icon, "trash.png"},
      {"png2tes", png2tes::RunPng2tes, PNG2TES_PATH, "foo.png", png, "foo.TES"},
      {"tes2ico", tes2ico::RunTes2ico, TES2ICO_PATH, "app.TES", icon, "app.ico"},
  };
}

TEST(ToolOutputs, ADerivedNameReplacesNoFileUnlessForced) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    ExpectDerivedNameKeptUnlessForced(tool.run, tool.name, tool.input, tool.inputBytes, tool.derived);
  }
  // As reported: png2tes trash.png, then tes2png trash.TES, kept trash.png.
  const std::vector<Tool> tools = Tools();
  TempFolder dir;
  const std::vector<std::uint8_t> png = tools[1].inputBytes;
  WriteBytes(dir / "trash.png", png);
  ASSERT_EQ(RunTool(tools[1].run, {dir / "trash.png"}).code, 0);
  const RunResult back = RunTool(tools[0].run, {dir / "trash.TES"});
  EXPECT_EQ(back.code, 3);
  EXPECT_EQ(back.err, "tes2png: " + (dir / "trash.png") + " exists; name it as the output, or use --force to replace it\n");
  EXPECT_EQ(ReadBytes(dir / "trash.png"), png);
}

TEST(ToolOutputs, NamesOfOpenDescriptorsAreWrittenAsDescriptors) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    TempFolder dir;
    WriteBytes(dir / tool.input, tool.inputBytes);
    ExpectDescriptorNamesWrittenAsDescriptors(tool.path, tool.name, dir / tool.input);
  }
  TempFolder dir;
  WriteBytes(dir / "a.TES", iconfile::Serialize(3, PatternCells()));
  EXPECT_EQ(RunWithGoneReader(TES2PNG_PATH, {dir / "a.TES", "-"}, dir / "err"), 3);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: cannot write to standard output: Broken pipe\n");
}

}  // namespace
}  // namespace tesserak::testing
