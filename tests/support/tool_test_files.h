// What the tests of the tools share: a temporary folder, whole files,
// in-process runs and program runs, and file operations that fail.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
#include "fileio/safe_writer.h"
#include "tests/support/file_bytes.h"

namespace tesserak::testing {

namespace fs = std::filesystem;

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

// A tool's run: its arguments, output and error streams, file operations and
// the descriptor it reads "-" from.
using ToolRun =
    std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&, fileio::FileOps&, int)>;

inline RunResult RunTool(const ToolRun& run, const std::vector<std::string>& args,
                         fileio::FileOps& ops = fileio::SystemFileOps(), int standardInput = 0) {
  std::ostringstream out, err;
  RunResult result;
  result.code = run(args, out, err, ops, standardInput);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// A run's arguments followed by a case's options.
inline std::vector<std::string> WithOptions(std::vector<std::string> args, const std::vector<std::string>& options) {
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

// The program's exit code for a shell command line of arguments.
inline int RunProgram(const std::string& program, const std::string& args, const std::string& redirections) {
  const std::string command = "'" + program + "' " + args + " " + redirections;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe that holds bytes and is closed for writing: what a shell gives for
// "cat FILE | tes2png -".
class FilledPipe {
 public:
  explicit FilledPipe(const std::vector<std::uint8_t>& bytes) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    read_ = ends[0];
    const bool whole = ::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(ends[1]);
    if (!whole) throw std::runtime_error("the pipe took less");
  }
  ~FilledPipe() { ::close(read_); }
  int fd() const { return read_; }

 private:
  int read_ = -1;
};

// An icon with every colour in it, and no two neighbouring cells alike.
inline iconfile::IconCells PatternCells() {
  iconfile::IconCells cells{};
  for (int x = 0; x < iconfile::kIconSide; ++x) {
    for (int y = 0; y < iconfile::kIconSide; ++y) cells[x][y] = static_cast<std::int16_t>((3 * x + 7 * y) % 16);
  }
  return cells;
}

// Fails every write of data.
class FailingWrites : public fileio::FileOps {
 public:
  long write(int, const std::uint8_t*, std::size_t) override {
    errno = ENOSPC;
    return -1;
  }
};

inline std::string TextOf(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

}  // namespace tesserak::testing
