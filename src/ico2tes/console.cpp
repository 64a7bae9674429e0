/*
 * Cuts blocks of raw input into lines and gathers output until a flush, with read(2) and write(2)
 * beneath the standard console. Bytes that follow a line end stay in the input buffer for the next
 * readLine call, so one read can serve several answers.
 */
#include "ico2tes/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tesserak::ico2tes {
namespace {

// Output held before it is written without a flush.
constexpr std::size_t kOutputBuffer = 8192;

}  // namespace

std::optional<std::string> PromptConsole::readLine(std::size_t keep) {
  std::string line;
  bool began = false;
  for (;;) {
    if (inputStart_ == inputEnd_) {
      inputStart_ = 0;
      inputEnd_ = readInput(input_.data(), input_.size());
      if (inputEnd_ == 0) return began ? std::optional<std::string>(line) : std::nullopt;
    }
    began = true;
    const char* start = input_.data() + inputStart_;
    const auto available = inputEnd_ - inputStart_;
    const auto* end = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t length = end ? static_cast<std::size_t>(end - start) : available;
    // The inner min keeps the subtraction from wrapping once the line is full: with keep 255 and
    // 250 characters held, 5 more are taken, then 0, while the rest of the line is still consumed.
    line.append(start, std::min(length, keep - std::min(keep, line.size())));
    inputStart_ += end ? length + 1 : length;
    if (end) return line;
  }
}

StandardConsole::~StandardConsole() { flush(); }

void StandardConsole::write(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kOutputBuffer) flush();
}

void StandardConsole::flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(out_, pending_.data() + done, pending_.size() - done);
    // A signal arrived before any byte was written, so the same bytes are offered again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a closed or full output: what is left is lost, as with a failed stream
    done += static_cast<std::size_t>(n);
  }
  pending_.clear();
}

std::size_t StandardConsole::readInput(char* bytes, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(in_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

}  // namespace tesserak::ico2tes
