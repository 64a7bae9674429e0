// The whole tes2png run with its options and the icon file from the fuzzer's
// data, the image kept in memory: it ends with one of its exit codes, writes
// nothing when it fails, and a written image is the icon's picture.
//
// Data: a byte giving the number of option arguments (0-7), each a text; a
// byte choosing the image name (the default, out.png, or the icon file's own
// name); the rest is the .TES file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>

#include "fuzz_input.h"
#include "png_image.h"
#include "tes2png.h"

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
  const int outputChoice = input.byte() % 3;
  const std::span<const std::uint8_t> iconBytes = input.rest();
  const std::string iconName = fuzzing::FileNamed(iconBytes);
  args.push_back(iconName);
  if (outputChoice == 1) args.push_back("out.png");
  if (outputChoice == 2) args.push_back(iconName);

  std::ostringstream out, err;
  fuzzing::MemoryFileOps ops;
  const int code = tes2png::RunTes2png(args, out, err, ops);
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
  // Never over the icon file itself; and the picture is the icon's.
  if (options.input == iconName && options.output == iconName) std::abort();
  if (ops.files.size() != 1 || !err.str().empty()) std::abort();
  const iconfile::ReadResult read = iconfile::ReadFileBounded(options.input, iconfile::kMaxIconFileSize);
  const iconfile::ParseResult icon = iconfile::Parse(read.bytes);
  const auto image = platform::DecodePng(ops.files.begin()->second);
  if (!icon.ok() || !image) std::abort();
  const platform::Image expected = tes2png::RenderIcon(icon.image, options.render);
  if (image->width != expected.width || image->height != expected.height || image->channels != expected.channels ||
      image->pixels != expected.pixels) {
    std::abort();
  }
  return 0;
}
