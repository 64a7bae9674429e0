// The whole converter run on an in-memory input file, with the output kept
// in memory: it ends with one of its exit codes, and a written icon file
// always parses back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "converter.h"
#include "icon_codec.h"

namespace {

// File operations that keep the written files in memory.
class MemoryFileOps : public tesserak::iconfile::FileOps {
 public:
  // There is a single fake descriptor, so a second create replaces the path and bytes held for the
  // first.
  int create(const std::filesystem::path& path, unsigned) override {
    pending_[kFakeFd] = {path, {}};
    return kFakeFd;
  }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    auto& bytes = pending_.at(fd).second;
    bytes.insert(bytes.end(), data, data + size);
    return static_cast<long>(size);
  }
  int sync(int) override { return 0; }
  int close(int) override { return 0; }
  int chmod(int, unsigned) override { return 0; }
  int rename(const std::filesystem::path&, const std::filesystem::path& to) override {
    // The source name is ignored: the bytes gathered under the fake descriptor land in files under
    // the target name. A file that is written but not renamed stays invisible to the checks below.
    files[to] = pending_.at(kFakeFd).second;
    return 0;
  }
  int remove(const std::filesystem::path&) override { return 0; }

  std::map<std::filesystem::path, std::vector<std::uint8_t>> files;

 private:
  static constexpr int kFakeFd = 1000;
  std::map<int, std::pair<std::filesystem::path, std::vector<std::uint8_t>>> pending_;
};

int InputFile() {
  // Made on the first call and reused by later inputs, so a long run does not pile up descriptors.
  static const int fd = memfd_create("ico2tes-fuzz", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tesserak;
  const int fd = InputFile();
  // Emptying comes first because pwrite at offset 0 replaces just the bytes it covers: a 10-byte
  // input after a 50-byte one would keep 40 old bytes at its end.
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string name = "/proc/self/fd/" + std::to_string(fd);

  // Answers for a prompt: one that is no number, then 2.
  std::istringstream in("x\n2\n");
  std::ostringstream out;
  MemoryFileOps ops;
  const int code = converter::RunConverter({name}, in, out, ops);
  switch (code) {
    case converter::kExitConverted: {
      if (ops.files.size() != 1 || !iconfile::Parse(ops.files.begin()->second).ok()) std::abort();
      break;
    }
    case converter::kExitUnsupported:
    case converter::kExitDamaged:
    case converter::kExitNotAnIcon:
    case converter::kExitBadIndex:
      // A run that ends with one of these codes must not have renamed a file into place.
      if (!ops.files.empty()) std::abort();
      break;
    default:
      std::abort();
  }
  return 0;
}
