// tes2png: standard input and output, pipes and named pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include "tests/tes2png/icon_pictures.h"

namespace tesserak::testing {
namespace {

using tes2png::RunTes2png;

// RunTes2png is called in this process, with a pipe's descriptor in place of standard input and
// string streams for the output, so that both the bytes and the messages can be compared exactly.
TEST(Tes2png, DashIsStandardInputAndOutput) {
  TempFolder dir;
  const std::int16_t back = 2;
  const iconfile::IconCells cells = PatternCells();
  const auto icon = iconfile::Serialize(back, cells);
  WriteBytes(dir / "ICON.TES", icon);
  const auto run = [&](const std::vector<std::string>& args, const std::vector<std::uint8_t>& input) {
    const FilledPipe pipe(input);
    std::ostringstream out, err;
    RunResult result;
    result.code = RunTes2png(args, out, err, fileio::SystemFileOps(), pipe.fd());
    result.out = out.str();
    result.err = err.str();
    return result;
  };
  // Turns the captured characters back into bytes: the PNG signature's first byte, 0x89, may be a
  // negative char, and the conversion makes it 137 again.
  const auto bytesOf = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };

  // From standard input to standard output, the default for "-".
  for (const auto& args : {std::vector<std::string>{"-"}, {"-", "-"}, {"--transparent", "--", "-"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult piped = run(args, icon);
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    // Only the argument list with three entries asks for transparency, so its length serves as the
    // flag.
    ExpectIconPicture(bytesOf(piped.out), cells, back, 40, 40, 40, 40, args.size() == 3);
  }
  const RunResult toFile = run({"-", dir / "in.png", "--scale", "2"}, icon);
  ASSERT_EQ(toFile.code, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  ExpectIconPicture(ReadBytes(dir / "in.png"), cells, back, 40, 40, 80, 80, false);
  // The pipe is empty here, so a picture can only come from the named file.
  const RunResult fromFile = run({dir / "ICON.TES", "-", "--size", "16"}, {});
  ASSERT_EQ(fromFile.code, 0) << fromFile.err;
  ExpectIconPicture(bytesOf(fromFile.out), cells, back, 40, 40, 16, 16, true);
  EXPECT_FALSE(fs::exists(dir / "ICON.png")) << "nothing but standard output written";

  // Failures name the stream.
  auto wrongCase = icon;
  wrongCase[2] = 'O';
  auto shortIcon = icon;
  // The signature line survives the cut, so reading gets as far as the cells and then runs out: 40
  // x 40 of them are needed.
  shortIcon.resize(1000);
  const std::pair<std::vector<std::uint8_t>, std::string> damaged[] = {
      {{}, "tes2png: standard input is not a Tesserak icon file (no icon file signature line)\n"},
      {wrongCase, "tes2png: standard input is not a Tesserak icon file (no icon file signature line)\n"},
      {shortIcon, "tes2png: standard input is damaged: the file ends before its last cell\n"},
  };
  for (const auto& [input, message] : damaged) {
    const RunResult failed = run({"-"}, input);
    EXPECT_EQ(failed.code, 2);
    EXPECT_EQ(failed.err, message);
    EXPECT_EQ(failed.out, "");
  }
  std::ostringstream out, err;
  // Descriptor -1 is never open, so reading fails with EBADF, whose text ends the message.
  EXPECT_EQ(RunTes2png({"-", dir / "x.png"}, out, err, fileio::SystemFileOps(), -1), 1);
  EXPECT_EQ(err.str(), "tes2png: cannot open standard input: Bad file descriptor\n");
  FullDevice full;
  std::ostream fullOut(&full);
  err.str("");
  EXPECT_EQ(RunTes2png({dir / "ICON.TES", "-"}, fullOut, err), 3);
  EXPECT_EQ(err.str().rfind("tes2png: cannot write to standard output", 0), 0u) << err.str();
  // ICON.TES and in.png: neither the failed runs nor those to standard output added a file.
  EXPECT_EQ(dir.entries(), 2);
}

// Runs a shell command in which $T is the program; its exit code.
int Shell(const std::string& script) {
  const std::string command = std::string("T='") + TES2PNG_PATH + "'; " + script;
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code: WEXITSTATUS takes the code out, and a
  // shell ended by a signal gives -1, which no test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tes2png, TheProgramReadsAndWritesPipes) {
  TempFolder dir;
  const std::int16_t back = 12;
  const iconfile::IconCells cells = PatternCells();
  auto icon = iconfile::Serialize(back, cells);
  WriteBytes(dir / "ICON.TES", icon);
  // Stray bytes after the last column are allowed, up to the size limit.
  icon.resize(iconfile::kMaxIconFileSize, 'x');
  WriteBytes(dir / "largest.TES", icon);
  icon.push_back('x');
  WriteBytes(dir / "too-large.TES", icon);
  const std::string in = "'" + (dir / "ICON.TES") + "'";
  // Every use empties the file first, so it holds the messages of the latest run only.
  const std::string err = " 2>'" + (dir / "err") + "'";

  EXPECT_EQ(Shell("cat " + in + " | \"$T\" -" + err + " >'" + (dir / "a.png") + "'"), 0);
  ExpectIconPicture(ReadBytes(dir / "a.png"), cells, back, 40, 40, 40, 40, false);
  // A pipeline's status is that of its last command, here cat, so the program's own code goes to a
  // file that the test reads next.
  EXPECT_EQ(Shell("{ \"$T\" " + in + " - --scale 3" + err + "; echo $? >'" + (dir / "code") + "'; } | cat >'" +
                  (dir / "b.png") + "'"),
            0);
  EXPECT_EQ(TextOf(dir / "code"), "0\n");
  ExpectIconPicture(ReadBytes(dir / "b.png"), cells, back, 40, 40, 120, 120, false);
  EXPECT_EQ(Shell("cat '" + (dir / "largest.TES") + "' | \"$T\" - '" + (dir / "c.png") + "' --size 48" + err), 0);
  ExpectIconPicture(ReadBytes(dir / "c.png"), cells, back, 40, 40, 40, 40, true);
  EXPECT_EQ(TextOf(dir / "err"), "");

  EXPECT_EQ(Shell("cat '" + (dir / "too-large.TES") + "' | \"$T\" - '" + (dir / "d.png") + "'" + err), 2);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: standard input is damaged: larger than 1 MiB\n");
  // /dev/zero never ends: the program has to stop by itself once past the limit, and it reports
  // the size before it judges the signature.
  EXPECT_EQ(Shell("\"$T\" - '" + (dir / "d.png") + "' </dev/zero" + err), 2);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: standard input is damaged: larger than 1 MiB\n");
  EXPECT_FALSE(fs::exists(dir / "d.png"));
  EXPECT_EQ(Shell("\"$T\" " + in + " - >/dev/full" + err), 3);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: cannot write to standard output: No space left on device\n");

  // A named pipe, its writer started first or not.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string fifo = "'" + (dir / "fifo") + "'";
  const std::string readFifo = "\"$T\" " + fifo + " --transparent" + err;
  // Opening a named pipe waits for the other end, so the writer has to run in the background. The
  // program's code is saved before wait, which would replace $?.
  EXPECT_EQ(Shell("cat " + in + " >" + fifo + " & " + readFifo + "; code=$?; wait; exit $code"), 0);
  ExpectIconPicture(ReadBytes(dir / "fifo.png"), cells, back, 40, 40, 40, 40, true);
  fs::remove(dir / "fifo.png");
  // Now the program is the background job, and wait $! hands on its exit code.
  EXPECT_EQ(Shell(readFifo + " & cat " + in + " >" + fifo + "; wait $!"), 0);
  ExpectIconPicture(ReadBytes(dir / "fifo.png"), cells, back, 40, 40, 40, 40, true);
  fs::remove(dir / "fifo.png");
  // The program may stop reading before cat has finished; the complaint cat then makes is dropped,
  // and its status does not count.
  EXPECT_EQ(Shell("cat '" + (dir / "too-large.TES") + "' >" + fifo + " 2>/dev/null & " + readFifo + "; code=$?; wait; exit $code"), 2);
  EXPECT_EQ(TextOf(dir / "err"), "tes2png: " + (dir / "fifo") + " is damaged: larger than 1 MiB\n");
  EXPECT_FALSE(fs::exists(dir / "fifo.png"));
}

}  // namespace
}  // namespace tesserak::testing
