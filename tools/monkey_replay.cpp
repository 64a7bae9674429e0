// Replays the monkey test's random streams on the headless backend and prints
// what they did, so that two builds of the editor can be compared line by
// line: after every batch of events, the virtual time, a hash of the screen
// and its colour registers, and a hash of every file in the work folder; at
// the end each file's name, size and hash.
//
//   monkey_replay [EVENTS [BATCH [SEED...]]]    (defaults 40000 100 and three seeds)
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "tests/editor/monkey_stream.h"

namespace {

using namespace tesserak;

// FNV-1a, 64 bits.
struct Hash {
  // The standard starting value, which is also the result when nothing is added, as for an empty
  // file. Each add continues from the value so far, so adding "ab" equals adding "a" and then "b".
  std::uint64_t value = 14695981039346656037ull;
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The byte goes in before the multiplication, which is what makes this 1a and not plain FNV-1.
    // The product wraps modulo 2^64, as unsigned arithmetic defines.
    for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
};

std::uint64_t ScreenHash(const platform::Platform& p) {
  Hash h;
  for (int y = 0; y < platform::kScreenHeight; ++y) h.add(p.screen().row(y), platform::kScreenWidth);
  // The registers count too: changing them alters the colours seen while every pixel byte stays
  // the same.
  for (int i = 0; i < 256; ++i) {
    const palette::Rgb& reg = p.dac().reg(i);
    h.add(&reg, sizeof reg);
  }
  return h.value;
}

struct FileHash {
  std::string name;
  std::uintmax_t size;
  std::uint64_t hash;
};

std::vector<FileHash> Files(const std::filesystem::path& folder) {
  std::vector<FileHash> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Hash h;
    h.add(bytes.data(), bytes.size());
    files.push_back({entry.path().filename().string(), bytes.size(), h.value});
  }
  // A directory iterator gives entries in no fixed order; without the sort, equal folders could
  // print and hash differently.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

std::uint64_t FolderHash(const std::filesystem::path& folder) {
  Hash h;
  // Name and content hash both go in, so a renamed file changes the result as much as an edited
  // one.
  for (const FileHash& f : Files(folder)) {
    h.add(f.name.data(), f.name.size());
    h.add(&f.hash, sizeof f.hash);
  }
  return h.value;
}

void Replay(std::uint32_t seed, int events, int batch) {
  // The process id and the seed keep replays that run at the same time out of each other's
  // folders.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("monkey-replay-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
  // Leftovers from an earlier process with the same id would otherwise enter the hashes.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder);

  auto owned = std::make_unique<platform::HeadlessBackend>();
  // Taken before the move: the Platform then owns the backend, and this reference stays good as
  // long as p lives.
  platform::HeadlessBackend& script = *owned;
  platform::Platform p(std::move(owned));
  // Returns the virtual time up to which the loop below keeps an editor running. The callback
  // holds p and folder by reference, so both must outlive the runs.
  const platform::Nanos end = testing::Monkey(script, seed).generate(events, batch, [&](int done) {
    std::printf("seed %u events %d time %lld screen %016llx files %016llx\n", seed, done,
                static_cast<long long>(p.now()), static_cast<unsigned long long>(ScreenHash(p)),
                static_cast<unsigned long long>(FolderHash(folder)));
  });
  int runs = 0;
  // The random events may quit the editor. A new one then starts on the same platform and folder,
  // so the clock and files carry on from the run before.
  while (p.now() < end) {
    editor::Editor editor(p);
    std::ostringstream console;
    std::istringstream input;
    try {
      const int code = editor.Run({}, console, input);
      std::printf("seed %u run %d ended %d at %lld\n", seed, ++runs, code, static_cast<long long>(p.now()));
    } catch (const platform::ScriptExhausted&) {
      std::printf("seed %u run %d still waited at the end\n", seed, ++runs);
      // No events are left to feed another editor, so the loop ends here whatever the clock says.
      break;
    }
  }
  for (const FileHash& f : Files(folder))
    std::printf("seed %u file %s size %ju hash %016llx\n", seed, f.name.c_str(), f.size,
                static_cast<unsigned long long>(f.hash));
  // Leave the folder before deleting it: the next seed's current_path() would fail in a directory
  // that no longer exists.
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  const int events = argc > 1 ? std::atoi(argv[1]) : 40'000;
  const int batch = argc > 2 ? std::atoi(argv[2]) : 100;
  std::vector<std::uint32_t> seeds;
  // Seeds on the command line replace the defaults: "1000 50 7" replays only seed 7, with 1000
  // events in batches of 50.
  for (int i = 3; i < argc; ++i) seeds.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)));
  if (seeds.empty()) seeds = {20261222, 1, 77};
  for (std::uint32_t seed : seeds) Replay(seed, events, batch);
  std::fflush(stdout);
  return 0;
}
