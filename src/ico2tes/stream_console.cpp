// The run over C++ streams, for the tests and the tools that run the
// converter in-process. Kept apart from the run itself, so that the program,
// which does not use it, does not link the streams.
#include <istream>
#include <ostream>

#include "ico2tes/console.h"
#include "ico2tes/ico2tes.h"

namespace tesserak::ico2tes {
namespace {

class StreamConsole final : public PromptConsole {
 public:
  StreamConsole(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  void write(std::string_view text) override { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }
  void flush() override { out_.flush(); }

 protected:
  std::size_t readInput(char* bytes, std::size_t size) override {
    const std::streamsize got = in_.rdbuf() ? in_.rdbuf()->sgetn(bytes, static_cast<std::streamsize>(size)) : 0;
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  std::istream& in_;
  std::ostream& out_;
};

}  // namespace

int RunConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 fileio::FileOps& fileOps) {
  StreamConsole console(in, out);
  return RunConverter(args, console, fileOps);
}

}  // namespace tesserak::ico2tes
