// What the tests of the tools share: a temporary folder, whole files,
// in-process runs and program runs, file operations that fail, and the
// checks of how every tool treats its output's name.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "iconfile/icon_codec.h"
#include "iconfile/safe_file.h"
#include "tests/support/file_bytes.h"

namespace tesserak::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tesserak-tool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // How many files and folders it holds.
  long entries() const {
    return std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator());
  }

 private:
  std::filesystem::path path_;
};


struct RunResult {
  int code = -1;
  std::string out, err;
};

using ToolRun = std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&, iconfile::FileOps&)>;

inline RunResult RunTool(const ToolRun& run, const std::vector<std::string>& args,
                         iconfile::FileOps& ops = iconfile::SystemFileOps()) {
  std::ostringstream out, err;
  RunResult result;
  result.code = run(args, out, err, ops);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// The program's exit code for a shell command line of arguments.
inline int RunProgram(const std::string& program, const std::string& args, const std::string& redirections) {
  const std::string command = "'" + program + "' " + args + " " + redirections;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An icon with every colour in it, and no two neighbouring cells alike.
inline iconfile::IconCells PatternCells() {
  iconfile::IconCells cells{};
  for (int x = 0; x < iconfile::kIconSide; ++x) {
    for (int y = 0; y < iconfile::kIconSide; ++y) cells[x][y] = static_cast<std::int16_t>((3 * x + 7 * y) % 16);
  }
  return cells;
}

// Fails every write of data.
class FailingWrites : public iconfile::FileOps {
 public:
  long write(int, const std::uint8_t*, std::size_t) override {
    errno = ENOSPC;
    return -1;
  }
};

// The exit code of the program run with arguments, its standard output a
// pipe that nobody reads any more, its standard error to errFile; -1 when a
// signal ended it.
inline int RunWithGoneReader(const std::string& program, const std::vector<std::string>& args,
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

inline std::string TextOf(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// The rule every tool keeps: a file at the name made from the input's stays
// (also a link there, even one that leads nowhere) unless -f or --force is
// given; a named output is replaced.
inline void ExpectDerivedNameKeptUnlessForced(const ToolRun& run, const std::string& program, const std::string& input,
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
inline void ExpectDescriptorNamesWrittenAsDescriptors(const std::string& program, const std::string& name,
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

}  // namespace tesserak::testing
