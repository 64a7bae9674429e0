// The converter's console: the text it prints and the answers it reads at the
// image prompt. The program's console is its standard output and input,
// through write(2) and read(2), so that it starts without the C++ streams
// (cli's ReportConsole, which the other tools share, is over streams and
// reads nothing); tests and tools use streams.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tesserak::ico2tes {

class PromptConsole {
 public:
  virtual ~PromptConsole() = default;

  virtual void write(std::string_view text) = 0;
  // Hands what was written on to the terminal, file or pipe.
  virtual void flush() = 0;

  // The next line of input without its line end, of which only the first
  // `keep` characters are kept: the rest of the line is passed over as it
  // comes, not held. None when the input ended before the line began.
  std::optional<std::string> readLine(std::size_t keep);

 protected:
  // Up to `size` bytes of input into `bytes`; 0 at its end or on an error.
  virtual std::size_t readInput(char* bytes, std::size_t size) = 0;

 private:
  std::array<char, 4096> input_{};
  std::size_t inputStart_ = 0, inputEnd_ = 0;
};

// Standard output and input as file descriptors. Output waits in a buffer
// until flush(), or until it holds a few kilobytes; the destructor flushes.
// Without C++ streams, whose start-up would be most of the program's.
class StandardConsole final : public PromptConsole {
 public:
  explicit StandardConsole(int in = 0, int out = 1) : in_(in), out_(out) {}
  ~StandardConsole() override;
  StandardConsole(const StandardConsole&) = delete;
  StandardConsole& operator=(const StandardConsole&) = delete;

  void write(std::string_view text) override;
  void flush() override;

 protected:
  std::size_t readInput(char* bytes, std::size_t size) override;

 private:
  int in_, out_;
  std::string pending_;
};

}  // namespace tesserak::ico2tes
