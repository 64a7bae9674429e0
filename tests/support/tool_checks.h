// What the tests of tes2png, png2tes and tes2ico check alike: the icon file
// written, a table of runs that fail, a full disk, "--", help and version, and the program's
// exit codes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tool_test_files.h"

namespace tesserak::testing {

// The icon file a tool wrote.
inline iconfile::IconImage ReadIcon(const std::string& path) {
  const iconfile::ParseResult parsed = iconfile::Parse(ReadBytes(path));
  EXPECT_TRUE(parsed.ok()) << path;
  return parsed.image;
}

// The icon files of the failure tables: good.tes, short.tes that ends
// before its last cell, range.tes that holds a colour outside 0-15, and
// empty.tes; the good one's bytes.
inline std::vector<std::uint8_t> WriteIconsForFailures(const TempFolder& dir) {
  const std::vector<std::uint8_t> good = iconfile::Serialize(7, PatternCells());
  WriteBytes(dir / "good.tes", good);
  std::vector<std::uint8_t> truncated = good;
  truncated.resize(900);
  WriteBytes(dir / "short.tes", truncated);
  std::vector<std::uint8_t> outOfRange = good;
  outOfRange[100] = 200;
  WriteBytes(dir / "range.tes", outOfRange);
  WriteBytes(dir / "empty.tes", {});
  return good;
}

// An output file that runs which fail must leave as it is.
inline std::string WriteKeptFile(const TempFolder& dir, const std::string& name) {
  WriteBytes(dir / name, {'o', 'l', 'd'});
  return dir / name;
}

struct FailureCase {
  std::vector<std::string> args;
  int code;
  std::string message;  // a part of its one line
};

// Each case ends with its exit code and one line "PROGRAM: ..." on standard
// error that holds its message, prints nothing on standard output, leaves
// kept as it was and adds nothing to the folder.
inline void ExpectFailures(const ToolRun& run, const std::string& program, std::span<const FailureCase> cases,
                           const std::string& kept, const TempFolder& dir) {
  const std::vector<std::uint8_t> old = ReadBytes(kept);
  const long files = dir.entries();
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult result = RunTool(run, c.args);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.err.rfind(program + ": ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "one line: " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(kept), old) << "the old file stays";
    EXPECT_EQ(dir.entries(), files) << "nothing new written";
  }
}

// input converted over kept on a full disk: exit code 3 and the line that
// says so; kept stays as it was, and no temporary file is left behind.
inline void ExpectFullDiskFails(const ToolRun& run, const std::string& program, const std::string& input,
                                const std::string& kept, const TempFolder& dir) {
  const std::vector<std::uint8_t> old = ReadBytes(kept);
  const long files = dir.entries();
  FailingWrites failing;
  const RunResult full = RunTool(run, {input, kept}, failing);
  EXPECT_EQ(full.code, 3);
  EXPECT_EQ(full.err, program + ": cannot write " + kept + ": No space left on device\n");
  EXPECT_EQ(ReadBytes(kept), old);
  EXPECT_EQ(dir.entries(), files) << "no temporary file left behind";
}

// "--" ends the options: dashed, a name that begins with a dash, is
// converted to its default name, output.
inline void ExpectDoubleDashEndsOptions(const ToolRun& run, std::vector<std::string> options,
                                        const std::string& dashed, const std::string& output) {
  options.insert(options.end(), {"--", dashed});
  const RunResult result = RunTool(run, options);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(output)) << output;
}

// --help shows the usage, whose first line is usageLine, on standard output
// alone; --version, also after a name, the version.
inline void ExpectHelpAndVersion(const ToolRun& run, const std::string& program, const std::string& usageLine,
                                 const std::string& name) {
  const RunResult help = RunTool(run, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind(usageLine + "\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const RunResult version = RunTool(run, {name, "--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind(program + " (Tesserak) ", 0), 0u) << version.out;
}

// The program run by the shell: its exit code for a command line of
// arguments, standard output thrown away and standard error in errFile
// unless redirections say otherwise.
class ProgramRun {
 public:
  ProgramRun(std::string program, std::string errFile) : program_(std::move(program)), errFile_(std::move(errFile)) {}
  int operator()(const std::string& args, const std::string& redirections = "") const {
    return RunProgram(program_, args, redirections.empty() ? ">/dev/null 2>'" + errFile_ + "'" : redirections);
  }
  // Help and version that cannot be written, to a full disk, end with exit
  // code 3.
  void expectHelpAndVersionOnAFullDiskFail() const {
    EXPECT_EQ((*this)("--help", ">/dev/full 2>/dev/null"), 3) << "a help text that cannot be written";
    EXPECT_EQ((*this)("--version", ">/dev/full 2>/dev/null"), 3);
  }

 private:
  std::string program_, errFile_;
};

}  // namespace tesserak::testing
