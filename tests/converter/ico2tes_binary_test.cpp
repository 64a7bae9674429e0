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

#include "iconfile/icon_codec.h"
#include "tests/converter/ico_writer.h"

namespace {

namespace fs = std::filesystem;

// Runs the converter as a process of its own and judges it by its exit status, its output and the
// .TES file it leaves beside the .ico. The first test goes through a shell here, with input from
// /dev/null and output in a log. The second forks by hand, because it has to set a memory limit
// and feed a pipe. Both build their icons with BuildIco in a fresh temporary folder and remove it
// at the end.
int RunIco2tes(const std::string& args, const fs::path& log) {
  const std::string command = std::string("'") + ICO2TES_PATH + "' " + args + " </dev/null >'" + log.string() + "'";
  const int status = std::system(command.c_str());
  // -1 stands for a shell that did not exit normally, so it cannot be taken for one of the
  // statuses 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Ico2tesProgram, ConvertsAFileAndReportsFailures) {
  // mkdtemp writes the final name over the X's in place, so dir may be made from pattern only
  // after the call.
  std::string pattern = (fs::temp_directory_path() / "tesserak-ico2tes-bin-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  // Colour index (x / 4 + y) % 2, where entry 1 is white: (4,0) gives 1 and cell value 15, (0,0)
  // gives 0, and (4,1) gives 2 % 2 = 0. The cells are indexed column first.
  tesserak::testing::IcoImage image{32, 32, 8, {}, [](int x, int y) { return (x / 4 + y) % 2; }};
  image.palette.resize(256);
  image.palette[1] = {255, 255, 255, 0};
  const auto ico = tesserak::testing::BuildIco({image});
  std::ofstream(dir / "chess.ico", std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));

  EXPECT_EQ(RunIco2tes("'" + (dir / "chess.ico").string() + "'", dir / "log"), 0);
  std::ifstream in(dir / "chess.TES", std::ios::binary);
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), {}};
  const auto parsed = tesserak::iconfile::Parse(written);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.image.cells[4][0], 15);
  EXPECT_EQ(parsed.image.cells[0][0], 0);
  EXPECT_EQ(parsed.image.cells[4][1], 0);

  // Running without an argument and naming a file that does not exist have different statuses. The
  // shell truncates the log on each run, so the message looked for below comes from the last one.
  EXPECT_EQ(RunIco2tes("", dir / "log"), 255);
  EXPECT_EQ(RunIco2tes("'" + (dir / "none.ico").string() + "'", dir / "log"), 1);
  std::ifstream logFile(dir / "log");
  const std::string log{std::istreambuf_iterator<char>(logFile), {}};
  EXPECT_NE(log.find("Error: Unable to open file - " + (dir / "none.ico").string() + "\n"), std::string::npos);
  fs::remove_all(dir);
}

#if defined(__SANITIZE_ADDRESS__)
// The feature test below sits in an #if of its own, since a preprocessor without __has_feature
// could not parse the call in the same condition.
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
  const auto ico = tesserak::testing::BuildIco({image, image, image});
  std::ofstream(dir / "three.ico", std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{64 << 20, 64 << 20};
    const int log = ::open((dir / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The log is opened before the limit takes hold. Status 120 means this setup failed and 121
    // that the program could not be started. _exit keeps the child from running the test process's
    // exit handlers.
    if (log < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0 || ::dup2(pipeFds[0], 0) < 0 || ::dup2(log, 1) < 0) ::_exit(120);
    ::close(pipeFds[1]);
    ::execl(ICO2TES_PATH, ICO2TES_PATH, (dir / "three.ico").c_str(), static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(pipeFds[0]);
  // A child that dies early must not take the test with it.
  struct sigaction ignore {}, previous {};
  // Set after the fork, as an ignored signal stays ignored through exec. With the read end closed
  // here, a write to a dead child then returns -1 and clears delivered.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  std::vector<char> chunk(1 << 20, '7');
  bool delivered = true;
  // 256 writes of 1 MiB without a newline make one line, four times the size of the address space
  // allowed.
  for (int i = 0; i < 256 && delivered; ++i) delivered = ::write(pipeFds[1], chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  // The newline ends the long answer and "2" is the next one; the length 3 leaves out the
  // terminating zero.
  const char tail[] = "\n2\n";
  delivered = delivered && ::write(pipeFds[1], tail, 3) == 3;
  ::close(pipeFds[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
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

}  // namespace
