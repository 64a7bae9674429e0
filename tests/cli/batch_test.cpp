// tes2png, png2tes and tes2ico alike: several files in one run, a folder to
// write into, standard input and output, options after names, help and
// version, and a pipeline of the three programs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "png2tes/png2tes.h"
#include "tes2ico/tes2ico.h"
#include "tes2png/tes2png.h"
#include "tests/imageio/png_maker.h"
#include "tests/support/tool_test_files.h"

namespace tesserak::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One program as the tests see it: run is its entry point called inside the test process, path the
// built program for the tests that need a shell. The extensions carry their dot, so names are made
// by joining a stem and one of them.
struct Tool {
  std::string name;
  ToolRun run;
  std::string path;
  std::string in, out;  // extensions
  std::vector<Bytes> inputs;  // good inputs, each unlike the others
};

// The order of the tools matters: some tests below pair it with a list of options or take the
// first entry as tes2png.
std::vector<Tool> Tools() {
  std::vector<Bytes> icons, pngs;
  for (int i = 0; i < 3; ++i) {
    iconfile::IconCells cells = PatternCells();
    // One changed cell and a different first argument to Serialize tell the three icons apart; the
    // PNGs differ in width, 8, 9 and 10, and in their second channel. An output written from the
    // wrong input therefore shows up as a mismatch.
    cells[static_cast<std::size_t>(i)][0] = static_cast<std::int16_t>(15 - i);
    icons.push_back(iconfile::Serialize(static_cast<std::int16_t>(i + 1), cells));
    pngs.push_back(MakeRgbaPng(8 + i, 8, [i](int x, int) { return std::vector<unsigned>{unsigned(x * 30), unsigned(i * 80), 0, 255}; }));
  }
  return {
      {"tes2png", tes2png::RunTes2png, TES2PNG_PATH, ".TES", ".png", icons},
      {"png2tes", png2tes::RunPng2tes, PNG2TES_PATH, ".png", ".TES", pngs},
      {"tes2ico", tes2ico::RunTes2ico, TES2ICO_PATH, ".TES", ".ico", icons},
  };
}

// What one run of the tool writes for input, to standard output.
Bytes SingleOutput(const Tool& tool, const Bytes& input) {
  const FilledPipe pipe(input);
  const RunResult run = RunTool(tool.run, {"-"}, fileio::SystemFileOps(), pipe.fd());
  EXPECT_EQ(run.code, 0) << run.err;
  return {run.out.begin(), run.out.end()};
}

// Newlines are dropped and a last line without one still counts; empty text gives no lines, so
// counting them checks for silence too.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Two good files surround three that fail in different ways: a damaged one, a missing one and one
// whose default output exists. The good file at the end shows that the run goes on after failures.
TEST(ToolBatches, EachFileIsConvertedAndAFailureIsOneLineInItsPlace) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    TempFolder dir;
    const auto named = [&](const std::string& stem) { return dir / (stem + tool.in); };
    const auto output = [&](const std::string& stem) { return dir / (stem + tool.out); };
    WriteBytes(named("a"), tool.inputs[0]);
    WriteBytes(named("bad"), {'n', 'o'});
    WriteBytes(named("b"), tool.inputs[1]);
    WriteBytes(output("b"), {'m', 'i', 'n', 'e'});
    WriteBytes(named("c"), tool.inputs[2]);
    const RunResult run = RunTool(tool.run, {named("a"), named("bad"), named("none"), named("b"), named("c"), "-q"});
    // The damaged file alone gives 2, the missing one 1 and the existing output 3.
    EXPECT_EQ(run.code, 3) << "the highest code met";
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 3u) << run.err;
    const std::string start = tool.name + ": ";
    // rfind from position 0 tests for a prefix. The reason after the name is left open.
    EXPECT_EQ(lines[0].rfind(start + named("bad") + " ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], start + "cannot open " + named("none") + ": No such file or directory");
    EXPECT_EQ(lines[2], start + output("b") + " exists; name it as the output, or use --force to replace it");
    EXPECT_EQ(ReadBytes(output("a")), SingleOutput(tool, tool.inputs[0]));
    EXPECT_EQ(ReadBytes(output("c")), SingleOutput(tool, tool.inputs[2]));
    EXPECT_EQ(ReadBytes(output("b")), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_FALSE(fs::exists(output("bad")));
    // Four inputs, the two new outputs and the b output that was there before.
    EXPECT_EQ(dir.entries(), 7) << "no temporary file left";

    // The missing file, worth 1, comes last, so a result of 2 shows that the highest code counts
    // and not the latest.
    EXPECT_EQ(RunTool(tool.run, {named("bad"), named("none")}).code, 2);
    const RunResult forced = RunTool(tool.run, {"-f", named("a"), named("b"), named("c")});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(ReadBytes(output("b")), SingleOutput(tool, tool.inputs[1]));
  }
}

// Enough files for every thread a run converts on, failures among them: the
// lines come in the files' order and each output is that file's alone.
TEST(ToolBatches, ManyFilesGiveTheLinesAndFilesOfOneByOne) {
  // The three failing positions differ in kind, with codes 2, 1 and 3, and lie apart, so that
  // finishing out of order would show as swapped lines.
  constexpr int kFiles = 48, kDamaged = 17, kMissing = 29, kTaken = 35;
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    TempFolder dir;
    const auto named = [&](int i) { return dir / (std::to_string(i) + tool.in); };
    const auto output = [&](int i) { return dir / (std::to_string(i) + tool.out); };
    std::vector<std::string> args = {"-q"};
    for (int i = 0; i < kFiles; ++i) {
      // The inputs repeat in threes, so neighbouring files have different contents and an output
      // that landed at the next name would be noticed.
      if (i != kMissing) WriteBytes(named(i), i == kDamaged ? Bytes{'n', 'o'} : tool.inputs[i % 3]);
      args.push_back(named(i));
    }
    WriteBytes(output(kTaken), {'m', 'i', 'n', 'e'});
    const RunResult run = RunTool(tool.run, args);
    EXPECT_EQ(run.code, 3);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 3u) << run.err;
    EXPECT_EQ(lines[0].rfind(tool.name + ": " + named(kDamaged) + " ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], tool.name + ": cannot open " + named(kMissing) + ": No such file or directory");
    EXPECT_EQ(lines[2].rfind(tool.name + ": " + output(kTaken) + " exists", 0), 0u) << lines[2];
    // Worked out once for each input, since every call is a complete run of the tool.
    const Bytes singles[] = {SingleOutput(tool, tool.inputs[0]), SingleOutput(tool, tool.inputs[1]),
                             SingleOutput(tool, tool.inputs[2])};
    for (int i = 0; i < kFiles; ++i) {
      if (i == kDamaged || i == kMissing || i == kTaken) continue;
      EXPECT_EQ(ReadBytes(output(i)), singles[i % 3]) << i;
    }
    // There are 47 inputs, as one is missing, and 46 outputs: 45 converted and the one that was
    // there before. Together that is 93, or 2 * 48 - 3.
    EXPECT_EQ(dir.entries(), 2 * kFiles - 3) << "no temporary file left";
  }
}

// Inputs from different folders can share a stem, and -o puts them in one place: x/a and y/a both
// lead to out/a. The first keeps the name, and the second is refused with a message that names the
// first.
TEST(ToolBatches, DashOIntoAFolderThatMustExist) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    TempFolder dir;
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "y");
    fs::create_directories(dir / "out");
    WriteBytes(dir / ("x/a" + tool.in), tool.inputs[0]);
    WriteBytes(dir / ("x/b" + tool.in), tool.inputs[1]);
    WriteBytes(dir / ("y/a" + tool.in), tool.inputs[2]);
    const std::vector<std::string> inputs = {dir / ("x/a" + tool.in), dir / ("x/b" + tool.in), dir / ("y/a" + tool.in)};
    const auto withFolder = [&](const std::string& folder) {
      std::vector<std::string> args = {"-o", folder};
      args.insert(args.end(), inputs.begin(), inputs.end());
      return RunTool(tool.run, args);
    };
    const RunResult run = withFolder(dir / "out");
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.err, tool.name + ": cannot write " + (dir / ("out/a" + tool.out)) + ": it is also the output of " +
                           inputs[0] + " in this run\n");
    // The contents prove that the first file's output survived the clash, and out/b that the clash
    // did not stop the others.
    EXPECT_EQ(ReadBytes(dir / ("out/a" + tool.out)), SingleOutput(tool, tool.inputs[0]));
    EXPECT_EQ(ReadBytes(dir / ("out/b" + tool.out)), SingleOutput(tool, tool.inputs[1]));

    const RunResult missing = withFolder(dir / "new");
    EXPECT_EQ(missing.code, 3);
    EXPECT_EQ(missing.err, tool.name + ": cannot write into " + (dir / "new") + ": there is no such folder (make it first)\n");
    EXPECT_FALSE(fs::exists(dir / "new"));
    // An existing file given as the folder has a message of its own, apart from the one for a
    // missing folder.
    const RunResult file = withFolder(inputs[1]);
    EXPECT_EQ(file.code, 3);
    EXPECT_EQ(file.err, tool.name + ": cannot write into " + inputs[1] + ": it is not a folder\n");
    EXPECT_EQ(dir.entries(), 3) << "nothing beside the folders";
  }
}

TEST(ToolBatches, AnOutputNameOrStandardInputGoesWithOneInputOnly) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    TempFolder dir;
    WriteBytes(dir / ("a" + tool.in), tool.inputs[0]);
    WriteBytes(dir / ("b" + tool.in), tool.inputs[1]);
    const std::string a = dir / ("a" + tool.in), b = dir / ("b" + tool.in);
    // In order: two inputs with an output name, two inputs with standard output, -o together with
    // an output name, standard input beside a file, and -o with standard input. The inputs a and b
    // exist and are valid, so code 4 can come only from the combination.
    const std::vector<std::string> cases[] = {
        {a, b, dir / ("c" + tool.out)}, {a, b, "-"}, {"-o", dir / "", a, dir / ("c" + tool.out)}, {"-", a}, {"-o", dir / "", "-"},
    };
    for (const auto& args : cases) {
      SCOPED_TRACE(::testing::PrintToString(args));
      const RunResult run = RunTool(tool.run, args);
      EXPECT_EQ(run.code, 4);
      // A single line shows that the command line was refused as a whole and not file by file.
      EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
    EXPECT_EQ(dir.entries(), 2) << "nothing written";
  }
}

TEST(ToolBatches, DashReadsStandardInputAndNeverWritesOverIt) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    TempFolder dir;
    const Bytes expected = SingleOutput(tool, tool.inputs[0]);
    // Without this, a tool that wrote nothing would pass the comparisons below, empty against
    // empty.
    ASSERT_FALSE(expected.empty());
    // "-" alone sends the result to standard output by default, the second form says so outright,
    // and the third shows that "-" keeps its meaning after "--".
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, {"-", "-"}, {"--", "-"}}) {
      // Each run gets a new pipe, because bytes read from a pipe are gone.
      const FilledPipe pipe(tool.inputs[0]);
      const RunResult run = RunTool(tool.run, args, fileio::SystemFileOps(), pipe.fd());
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(Bytes(run.out.begin(), run.out.end()), expected);
    }
    // A file to "-": standard output, no file named "-".
    WriteBytes(dir / ("in" + tool.in), tool.inputs[0]);
    const RunResult toOutput = RunTool(tool.run, {dir / ("in" + tool.in), "-"});
    EXPECT_EQ(toOutput.code, 0) << toOutput.err;
    EXPECT_EQ(Bytes(toOutput.out.begin(), toOutput.out.end()), expected);
    // The path is relative to the test's working folder, where a tool that took "-" for a file
    // name would have created the file.
    EXPECT_FALSE(fs::exists("-")) << "no file named - where the run is";
    fs::remove(dir / ("in" + tool.in));
    const FilledPipe pipe(tool.inputs[0]);
    const std::string named = dir / ("named" + tool.out);
    EXPECT_EQ(RunTool(tool.run, {"-", named}, fileio::SystemFileOps(), pipe.fd()).code, 0);
    EXPECT_EQ(ReadBytes(named), expected);

    // Standard input redirected from the very file named as the output.
    WriteBytes(dir / ("self" + tool.out), tool.inputs[1]);
    const int fd = ::open((dir / ("self" + tool.out)).c_str(), O_RDONLY | O_CLOEXEC);
    const RunResult self = RunTool(tool.run, {"-", dir / ("self" + tool.out)}, fileio::SystemFileOps(), fd);
    ::close(fd);
    EXPECT_EQ(self.code, 3);
    // The check stops after "it is the " and leaves the rest of the wording open.
    EXPECT_NE(self.err.find("cannot write " + (dir / ("self" + tool.out)) + ": it is the "), std::string::npos) << self.err;
    EXPECT_EQ(ReadBytes(dir / ("self" + tool.out)), tool.inputs[1]);

    // An empty stream counts as damaged input, code 2, and the message calls it standard input
    // instead of "-".
    const FilledPipe empty(Bytes{});
    const RunResult damaged = RunTool(tool.run, {"-"}, fileio::SystemFileOps(), empty.fd());
    EXPECT_EQ(damaged.code, 2);
    EXPECT_EQ(damaged.err.rfind(tool.name + ": standard input ", 0), 0u) << damaged.err;
  }
}

// A write that cannot be done says why in the user's words: a name that ends
// in / is a folder's, a folder named as a file, a pipe or a device is no
// regular file. Nothing is opened or written.
TEST(ToolBatches, WriteErrorsSayWhatIsReallyWrong) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    TempFolder dir;
    WriteBytes(dir / ("a" + tool.in), tool.inputs[0]);
    fs::create_directory(dir / "folder");
    // Opening a fifo for writing normally blocks until there is a reader, so a tool that opened
    // this one would hang here instead of reporting an error.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The folder is tried with and without the final slash: both get the advice about -o, with the
    // name as it was typed, while the slash on a missing name leads to the folder message.
    const std::pair<std::string, std::string> cases[] = {
        {dir / "newdir/", "there is no such folder, and a name that ends in / is a folder's, not a file's"},
        {dir / "folder", "it is a folder (-o " + (dir / "folder") + " writes into it)"},
        {dir / "folder/", "it is a folder (-o " + (dir / "folder/") + " writes into it)"},
        {dir / "fifo", "it is a named pipe, not a regular file (- writes to standard output)"},
        {"/dev/null", "it is a device, not a regular file (- writes to standard output)"},
    };
    for (const auto& [output, why] : cases) {
      const RunResult run = RunTool(tool.run, {dir / ("a" + tool.in), output});
      EXPECT_EQ(run.code, 3);
      EXPECT_EQ(run.err, tool.name + ": cannot write " + output + ": " + why + "\n");
    }
    EXPECT_FALSE(fs::exists(dir / "newdir"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    // The input, the folder and the fifo are still the only entries.
    EXPECT_EQ(dir.entries(), 3);
  }
}

// Runs a shell command with $T the tool's program; its exit code.
int Shell(const std::string& program, const std::string& script) {
  // The path is put in single quotes, so it must not contain one itself. The result is that of the
  // script's last command, or -1 if the shell did not exit normally, which no test takes for
  // success.
  const std::string command = "T='" + program + "'; " + script;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With POSIXLY_CORRECT set, GNU getopt stops at the first file name, so a later --classic would be
// read as an output name. The variable is set for the program alone, which is why it is run
// through a shell.
TEST(ToolPrograms, OptionsAfterNamesWorkUnderPosixlyCorrect) {
  // In the order of Tools(), as the loop uses one index for both lists.
  const std::pair<std::string, std::string> options[] = {{"tes2png", "--transparent"}, {"png2tes", "--dither"},
                                                         {"tes2ico", "--classic"}};
  const std::vector<Tool> tools = Tools();
  for (std::size_t i = 0; i < tools.size(); ++i) {
    const Tool& tool = tools[i];
    SCOPED_TRACE(tool.name);
    TempFolder dir;
    WriteBytes(dir / ("a" + tool.in), tool.inputs[0]);
    const std::string in = "'" + (dir / ("a" + tool.in)) + "'";
    // The run starts inside dir, so an option mistaken for a file name would leave its file where
    // the check below looks for it.
    EXPECT_EQ(Shell(tool.path, "cd '" + (dir / "") + "' && POSIXLY_CORRECT=1 \"$T\" " + in + " " + options[i].second), 0);
    EXPECT_TRUE(fs::exists(dir / ("a" + tool.out)));
    EXPECT_FALSE(fs::exists(dir / options[i].second)) << "the option is no file name";
    const FilledPipe pipe(tool.inputs[0]);
    // The same option in a run on standard input gives the bytes to expect, which shows that the
    // option took effect and was not just accepted.
    const RunResult single = RunTool(tool.run, {"-", options[i].second}, fileio::SystemFileOps(), pipe.fd());
    EXPECT_EQ(ReadBytes(dir / ("a" + tool.out)), Bytes(single.out.begin(), single.out.end()));
  }
}

TEST(ToolPrograms, HelpAndVersionTakeShortOptionsAndTheGnuForm) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    // "--ver" works because getopt_long accepts a shortened long option as long as it fits just
    // one.
    for (const char* option : {"-V", "--version", "--ver"}) {
      const RunResult version = RunTool(tool.run, {option});
      EXPECT_EQ(version.code, 0);
      const std::vector<std::string> lines = Lines(version.out);
      ASSERT_EQ(lines.size(), 5u) << version.out;
      // The version stands here literally, so this line has to change whenever the programs'
      // version does.
      EXPECT_EQ(lines[0], tool.name + " (Tesserak) 1.22");
      EXPECT_EQ(lines[1], "Copyright (C) 2026 Qorvin");
      EXPECT_EQ(lines[2], "License GPLv2+: GNU GPL version 2 or later <https://gnu.org/licenses/old-licenses/gpl-2.0.html>.");
      EXPECT_EQ(lines[3], "This is free software: you are free to change and redistribute it.");
      EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");
    }
    const RunResult help = RunTool(tool.run, {"-h"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: " + tool.name + " [OPTION]... ", 0), 0u) << help.out;
    for (const std::string shown : {"-o, --output-dir DIR", "-f, --force", "-q, --quiet", "-h, --help", "-V, --version"}) {
      EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
    }
    // Help has to fit a terminal of 80 columns.
    for (const auto& line : Lines(help.out)) EXPECT_LE(line.size(), 80u) << line;
  }
}

// tes2png, png2tes and tes2ico in one pipeline, each reading and writing
// "-": the same bytes as their runs on files.
TEST(ToolPrograms, APipelineOfTheThreeGivesWhatTheirFilesGive) {
  const std::vector<Tool> tools = Tools();
  TempFolder dir;
  WriteBytes(dir / "a.TES", tools[0].inputs[0]);
  // The first half pipes the three programs together; the second takes the same steps through
  // files with default names. b.TES is named outright because the default for a.png would be
  // a.TES, the file the test started from.
  const std::string script = "cd '" + (dir / "") + "' && '" + TES2PNG_PATH + "' a.TES - | '" + PNG2TES_PATH +
                             "' - - | '" + TES2ICO_PATH + "' - - >piped.ico && '" + TES2PNG_PATH + "' a.TES && '" +
                             PNG2TES_PATH + "' a.png b.TES && '" + TES2ICO_PATH + "' b.TES";
  // A pipeline's exit code is that of its last program, so a failure further up has to show in
  // tes2ico's result or in the comparison below. No single tool is under test, so $T stays empty.
  ASSERT_EQ(Shell("", script), 0);
  EXPECT_EQ(ReadBytes(dir / "piped.ico"), ReadBytes(dir / "b.ico"));
  const iconfile::ParseResult back = iconfile::Parse(ReadBytes(dir / "b.TES"));
  ASSERT_TRUE(back.ok());
  // Compares the cells alone: the back colour is not part of this check.
  EXPECT_EQ(back.image.cells, iconfile::Parse(tools[0].inputs[0]).image.cells) << "tes2png | png2tes gives the cells back";
}

}  // namespace
}  // namespace tesserak::testing
