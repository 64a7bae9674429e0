// A fresh folder for each test of the file functions, and small helpers to
// look into it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tesserak::fileio {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// gtest makes a new fixture object for each test, so dir_ is set before the test body runs and its
// folder, with all it holds, goes in TearDown.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and dir_ may take
    // the name only after the call.
    std::string pattern = (fs::temp_directory_path() / "tesserak-safe-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void WriteFile(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is flushed before a
    // caller looks at the file.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> Entries(const fs::path& where) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
    return names;
  }
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
    // bits.
    return info.st_mode & 07777;
  }
  static Bytes AsBytes(std::string_view text) { return {text.begin(), text.end()}; }
  static struct stat Info(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info;
  }

  fs::path dir_;
};

}  // namespace tesserak::fileio
