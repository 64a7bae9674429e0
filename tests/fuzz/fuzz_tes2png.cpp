// The whole tes2png run with its options and the icon file from the fuzzer's
// data, the image kept in memory: it ends with one of its exit codes, writes
// nothing when it fails, and a written image is the icon's picture.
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
  if (code < tes2png::kExitWritten || code > tes2png::kExitUsage) std::abort();
  if (code != tes2png::kExitWritten) {
    // One line on standard error, and nothing written.
    if (!ops.files.empty() || !out.str().empty() || err.str().empty() || err.str().back() != '\n') std::abort();
    return 0;
  }
  const auto parsed = tes2png::ParseArguments(args);
  if (!std::holds_alternative<tes2png::Options>(parsed)) std::abort();
  const tes2png::Options& options = std::get<tes2png::Options>(parsed);
  if (options.help || options.version) {
    if (!ops.files.empty() || out.str().empty()) std::abort();
    return 0;
  }
  // Never over the icon file itself; the image in one place; and the picture is the icon's.
  if (options.input == iconName && options.output == iconName) std::abort();
  if (!err.str().empty()) std::abort();
  const std::string output = options.output.empty() ? tes2png::DefaultOutputName(options.input) : options.output;
  std::vector<std::uint8_t> png;
  if (output == tes2png::kStandardStream) {
    const std::string written = out.str();
    if (!ops.files.empty()) std::abort();
    png.assign(written.begin(), written.end());
  } else {
    if (ops.files.size() != 1 || !out.str().empty()) std::abort();
    png = ops.files.begin()->second;
  }
  const iconfile::ReadResult read = options.input == tes2png::kStandardStream
                                        ? iconfile::ReadResult{iconfile::ReadStatus::kOk, 0, {iconBytes.begin(), iconBytes.end()}}
                                        : iconfile::ReadFileBounded(options.input, iconfile::kMaxIconFileSize);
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
  return 0;
}
