// The installed program itself: exit codes and the file it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sstream>

#include "ico2tes/ico2tes.h"
#include "iconfile/icon_codec.h"
#include "tests/support/ico_writer.h"

namespace {

namespace fs = std::filesystem;

// The arguments go through a shell, so callers quote their paths. Standard input is empty, and the
// log is replaced on each run.
int RunIco2tes(const std::string& args, const fs::path& log) {
  const std::string command = std::string("'") + ICO2TES_PATH + "' " + args + " </dev/null >'" + log.string() + "'";
  const int status = std::system(command.c_str());
  // Exit statuses lie between 0 and 255, so -1 cannot be mistaken for one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Ico2tesProgram, ConvertsAFileAndReportsFailures) {
  std::string pattern = (fs::temp_directory_path() / "tesserak-ico2tes-bin-XXXXXX").string();
  // mkdtemp writes the folder's final name over the X's, which is why the path is copied from
  // pattern after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  tesserak::testing::IcoImage image{32, 32, 8, {}, [](int x, int y) { return (x / 4 + y) % 2; }};
  // An 8-bit image gets the full 256 entries; only 0 and 1 are used by the pixels.
  image.palette.resize(256);
  image.palette[1] = {255, 255, 255, 0};
  const auto ico = tesserak::testing::BuildIco({image});
  std::ofstream(dir / "chess.ico", std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));

  EXPECT_EQ(RunIco2tes("'" + (dir / "chess.ico").string() + "'", dir / "log"), 0);
  std::ifstream in(dir / "chess.TES", std::ios::binary);
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), {}};
  const auto parsed = tesserak::iconfile::Parse(written);
  ASSERT_TRUE(parsed.ok());
  // Cells are indexed by column, then row. At x = 4, y = 0 the pattern gives 4 / 4 + 0 = 1, white,
  // colour 15; one row down it gives 2 % 2 = 0, black.
  EXPECT_EQ(parsed.image.cells[4][0], 15);
  EXPECT_EQ(parsed.image.cells[0][0], 0);
  EXPECT_EQ(parsed.image.cells[4][1], 0);

  EXPECT_EQ(RunIco2tes("", dir / "log"), 255);
  EXPECT_EQ(RunIco2tes("'" + (dir / "none.ico").string() + "'", dir / "log"), 1);
  // The log now holds just the output of the last run, the one with the missing file.
  std::ifstream logFile(dir / "log");
  const std::string log{std::istreambuf_iterator<char>(logFile), {}};
  EXPECT_NE(log.find("Error: Unable to open file - " + (dir / "none.ico").string() + "\n"), std::string::npos);
  fs::remove_all(dir);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above, while Clang answers through __has_feature. That test sits in
// an #if of its own because a preprocessor without __has_feature could not parse the call in a
// shared condition.
#define TESSERAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSERAK_ASAN 1
#endif
#endif

// An answer of 256 MiB at the prompt, through a pipe, to a program whose
// address space is limited to 64 MiB: it passes over the answer and takes the
// next line.
TEST(Ico2tesProgram, ALongAnswerFitsInLittleMemory) {
#ifdef TESSERAK_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
  std::string pattern = (fs::temp_directory_path() / "tesserak-ico2tes-bin-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  tesserak::testing::IcoImage image{16, 16, 4, tesserak::testing::StandardPalette(), [](int x, int) { return x % 16; }};
  // Three images and no index argument make the program ask which one to convert.
  const auto ico = tesserak::testing::BuildIco({image, image, image});
  std::ofstream(dir / "three.ico", std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Set in the child alone, so the test itself is not limited; the limit stays in force across
    // execl.
    const rlimit limit{64 << 20, 64 << 20};
    const int log = ::open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Codes 120 and 121 tell a failed setup from a failed execl. _exit leaves without running the
    // exit handlers or flushing the buffers copied from the test process.
    if (log < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0 || ::dup2(pipeFds[0], 0) < 0 || ::dup2(log, 1) < 0) ::_exit(120);
    ::close(pipeFds[1]);
    ::execl(ICO2TES_PATH, ICO2TES_PATH, (dir / "three.ico").c_str(), static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(pipeFds[0]);
  // A child that dies early must not take the test with it.
  struct sigaction ignore {}, previous {};
  // With SIGPIPE ignored, writing to a dead child fails with EPIPE and ends the loop below. This
  // relies on the parent having closed its own read end: a pipe that still had a reader would fill
  // up and block the write.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  std::vector<char> chunk(1 << 20, '7');
  bool delivered = true;
  // 256 chunks of 1 MiB form one line with no newline; the tail then ends that line and answers 2.
  for (int i = 0; i < 256 && delivered; ++i) delivered = ::write(pipeFds[1], chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  const char tail[] = "\n2\n";
  // Three bytes, leaving out the terminating zero of the array.
  delivered = delivered && ::write(pipeFds[1], tail, 3) == 3;
  ::close(pipeFds[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  // The write end is closed before this wait, so a child that is still reading meets the end of
  // input instead of both sides waiting for each other.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(delivered) << "the program stopped reading";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream logFile(dir / "log");
  const std::string log{std::istreambuf_iterator<char>(logFile), {}};
  EXPECT_NE(log.find("Conversion completed - " + (dir / "three.TES").string()), std::string::npos) << log;
  fs::remove_all(dir);
#endif
}

// What one run printed and how it ended.
struct Outcome {
  std::string console;
  // Stays -1 when the fork fails, and is also the value for a program that did not exit normally.
  int code = -1;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The program with the arguments and the standard input given.
Outcome RunProgram(const std::vector<std::string>& args, const std::string& input, const fs::path& dir) {
  // The temporary stream is destroyed at the end of this statement, so the input is on disk before
  // the child opens it.
  std::ofstream(dir / "stdin", std::ios::binary) << input;
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    const int in = ::open((dir / "stdin").c_str(), O_RDONLY);
    const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(120);
    // argv[0] is the program's path. The pointers refer to strings in args, which outlive the
    // execv call, and the list must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(ICO2TES_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ICO2TES_PATH, argv.data());
    ::_exit(121);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Read after the wait, when the program has finished writing.
  std::ifstream out(dir / "stdout", std::ios::binary);
  return {{std::istreambuf_iterator<char>(out), {}}, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The same run in-process, over string streams.
Outcome RunInProcess(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  const int code = tesserak::ico2tes::RunConverter(args, in, out);
  return {out.str(), code};
}

// The program's console through its own file descriptors is the run's, byte
// for byte, with every exit code, prompt and answer.
TEST(Ico2tesProgram, PrintsWhatTheRunPrints) {
  std::string pattern = (fs::temp_directory_path() / "tesserak-ico2tes-bin-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  using tesserak::testing::BuildIco;
  using tesserak::testing::IcoImage;
  const auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  };
  const auto plain = [](int side, int bits) {
    // Indices stay below 16, so the standard palette also serves the 8-bit image.
    return IcoImage{side, side, bits, tesserak::testing::StandardPalette(), [](int x, int y) { return (x + y) % 16; }};
  };
  const std::string one = put("one.ico", BuildIco({plain(16, 4)}));
  const std::string three = put("three.ico", BuildIco({plain(8, 4), plain(16, 8), plain(24, 4)}));
  const std::string large = put("large.ico", BuildIco({plain(48, 4)}));
  std::vector<std::uint8_t> cursor = BuildIco({plain(16, 4)});
  // Byte 2 of the header is the low byte of the file type: 1 marks an icon, 2 a cursor.
  cursor[2] = 2;
  const std::string notIcon = put("cursor.cur", cursor);
  std::vector<std::uint8_t> cut = BuildIco({plain(16, 4)});
  // Half the length keeps the directory at the front but cuts into the image it points to.
  cut.resize(cut.size() / 2);
  const std::string damaged = put("cut.ico", cut);
  // A folder already has the output's name, and a file cannot be renamed over a folder, so writing
  // taken.TES has to fail.
  fs::create_directory(dir / "taken.TES");
  const std::string taken = put("taken.ico", BuildIco({plain(16, 4)}));

  struct Case {
    std::vector<std::string> args;
    std::string input;
    int code;
  };
  // An index given as an argument is final: "0" ends with 254. At the prompt, wrong lines are
  // passed over until a good one comes, and 254 follows when the input runs out first, as after
  // "9". A last line without a newline still counts, as "3" shows. With a single image the index 7
  // does no harm. The 9000-letter name is longer than the system accepts, so it counts as a file
  // that cannot be opened.
  const std::vector<Case> cases = {
      {{}, "", 255},
      {{one}, "", 0},
      {{one, "7", "more"}, "", 0},
      {{(dir / "none.ico").string()}, "", 1},
      {{std::string(9000, 'n') + ".ico"}, "", 1},
      {{notIcon}, "", 253},
      {{three, "0"}, "", 254},
      {{three, "$3"}, "", 0},
      {{three}, "\nabc\n9\n2 \n2\n", 0},
      {{three}, std::string(300, ' ') + "2\n1\n", 0},
      {{three}, "9\n", 254},
      {{three}, "", 254},
      {{three}, "3", 0},
      {{large}, "", 2},
      {{damaged}, "", 4},
      {{taken}, "", 3},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters so that the 9000-letter name does not flood the trace.
    const std::string name = c.args.empty() ? "(none)" : c.args[0].substr(0, 80) + (c.args.size() > 1 ? " " + c.args[1] : "");
    SCOPED_TRACE(name + " / input \"" + c.input.substr(0, 20) + "\"");
    const Outcome program = RunProgram(c.args, c.input, dir);
    // Checked against the table as well, since the comparison below would also pass if both runs
    // ended with the same wrong code.
    EXPECT_EQ(program.code, c.code);
    EXPECT_EQ(program, RunInProcess(c.args, c.input)) << program.console;
  }
  fs::remove_all(dir);
}

}  // namespace
