// The installed program itself: exit codes and the file it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ico_writer.h"
#include "icon_codec.h"

namespace {

namespace fs = std::filesystem;

int RunIco2tes(const std::string& args, const fs::path& log) {
  const std::string command = std::string("'") + ICO2TES_PATH + "' " + args + " </dev/null >'" + log.string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Ico2tesProgram, ConvertsAFileAndReportsFailures) {
  std::string pattern = (fs::temp_directory_path() / "tesserak-ico2tes-bin-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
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

  EXPECT_EQ(RunIco2tes("", dir / "log"), 255);
  EXPECT_EQ(RunIco2tes("'" + (dir / "none.ico").string() + "'", dir / "log"), 1);
  std::ifstream logFile(dir / "log");
  const std::string log{std::istreambuf_iterator<char>(logFile), {}};
  EXPECT_NE(log.find("Error: Unable to open file - " + (dir / "none.ico").string() + "\n"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
