// The whole tes2png run with its options and the icon file from the fuzzer's
// data, the image kept in memory: it ends with one of its exit codes, writes
// no file for a wrong command line, and a written image is its icon's picture.
//
// Data: a byte giving the number of option arguments (0-7), each a text; a
// byte choosing the names: bits 0-1 the image (the default, out.png, the icon
// file's own name, or "-" for standard output), bit 2 the icon file by its
// name or "-" for standard input; the rest is the .TES file, which is also
// what standard input holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>

#include "cli/console.h"
#include "cli/inputs.h"
#include "fileio/reading.h"
#include "pngimage/pngimage.h"
#include "tes2png/tes2png.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Names the options make up are looked for in an empty folder of its own.
void EnterEmptyFolder() {
  static std::string folder = (std::filesystem::temp_directory_path() / "tesserak-fuzz-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr || ::chdir(folder.c_str()) != 0) std::abort();
  std::atexit([] { ::rmdir(folder.c_str()); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterEmptyFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tesserak;
  fuzzing::FuzzedInput input({data, size});
  std::vector<std::string> args;
  for (int count = input.byte() % 8; count > 0; --count) args.push_back(input.text());
  const int names = input.byte();
  const std::span<const std::uint8_t> iconBytes = input.rest();
  const std::string iconName = fuzzing::FileNamed(iconBytes);
  args.push_back((names & 4) != 0 ? "-" : iconName);
  const char* const outputs[] = {nullptr, "out.png", iconName.c_str(), "-"};
  if (const char* output = outputs[names & 3]) args.push_back(output);

  // A name of a pipe (this process's own output, say) is read until its
  // writer ends, which may be never.
  for (const std::string& arg : args) {
    struct stat info {};
    if (::stat(arg.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) return 0;
  }

  std::ostringstream out, err;
  fuzzing::MemoryFileOps ops;
  const int standardInput = ::open(iconName.c_str(), O_RDONLY | O_CLOEXEC);
  if (standardInput < 0) std::abort();
  const int code = tes2png::RunTes2png(args, out, err, ops, standardInput);
  ::close(standardInput);
  if (code < cli::kExitWritten || code > cli::kExitUsage) std::abort();
  const auto parsed = tes2png::ParseArguments(args);
  if (code != cli::kExitWritten) {
    // A line on standard error for each failure; nothing written by a wrong
    // command line or a run over one file that failed.
    if (err.str().empty() || err.str().back() != '\n' || !out.str().empty()) std::abort();
    const auto* options = std::get_if<tes2png::Options>(&parsed);
    if ((!options || options->jobs.size() <= 1) && !ops.files.empty()) std::abort();
    return 0;
  }
  if (!std::holds_alternative<tes2png::Options>(parsed)) std::abort();
  const tes2png::Options& options = std::get<tes2png::Options>(parsed);
  if (options.help || options.version) {
    if (!ops.files.empty() || out.str().empty()) std::abort();
    return 0;
  }
  if (!err.str().empty() || options.jobs.empty()) std::abort();
  // Never over an icon file itself; each image in one place; and each
  // picture is its icon's.
  std::size_t files = 0;
  for (const cli::Job& job : options.jobs) {
    if (job.input != cli::kStandardStream && job.output.name == job.input) std::abort();
    std::vector<std::uint8_t> png;
    if (job.output.name == cli::kStandardStream) {
      if (options.jobs.size() != 1) std::abort();
      const std::string written = out.str();
      png.assign(written.begin(), written.end());
    } else {
      const auto found = ops.files.find(job.output.name);
      if (found == ops.files.end()) std::abort();
      png = found->second;
      ++files;
    }
    const fileio::ReadResult read = job.input == cli::kStandardStream
                                          ? fileio::ReadResult{fileio::ReadStatus::kOk, 0, {iconBytes.begin(), iconBytes.end()}}
                                          : fileio::ReadFileBounded(job.input, iconfile::kMaxIconFileSize);
    const iconfile::ParseResult icon = iconfile::Parse(read.bytes);
    const auto image = pngimage::DecodePng(png);
    if (!icon.ok() || !image) std::abort();
    const pngimage::Image expected = tes2png::RenderIcon(icon.image, options.render);
    // A thumbnail never larger than it was asked for.
    if (options.render.size != 0 && std::max(image->width, image->height) > options.render.size) std::abort();
    if (image->width != expected.width || image->height != expected.height || image->channels != expected.channels ||
        image->pixels != expected.pixels) {
      std::abort();
    }
  }
  if (ops.files.size() != files) std::abort();
  return 0;
}
