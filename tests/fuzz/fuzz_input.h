// What the fuzz targets share: the fuzzer's bytes split into a command line,
// standard input and a file; the file under a name; and file operations
// that keep what is written in memory.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fileio/safe_writer.h"

namespace tesserak::fuzzing {

// Reads the front of the fuzzer's data: bytes and texts, each text a length
// (one byte, or two little-endian bytes for a long one) and that many bytes;
// whatever is missing reads as zero and empty. The rest is the file.
class FuzzedInput {
 public:
  explicit FuzzedInput(std::span<const std::uint8_t> data) : data_(data) {}

  std::uint8_t byte() { return pos_ < data_.size() ? data_[pos_++] : 0; }
  std::string text() { return take(byte()); }
  std::string longText() {
    const std::size_t low = byte();
    return take(low | static_cast<std::size_t>(byte()) << 8);
  }
  std::span<const std::uint8_t> rest() const { return data_.subspan(pos_); }

 private:
  std::string take(std::size_t size) {
    size = std::min(size, data_.size() - pos_);
    std::string out(reinterpret_cast<const char*>(data_.data() + pos_), size);
    pos_ += size;
    return out;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// The writing side of FuzzedInput, for the seeds.
inline void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}
inline void PutLongText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
  out.insert(out.end(), text.begin(), text.end());
}

// The bytes as a file with a name (a memory file, the same one each time).
inline std::string FileNamed(std::span<const std::uint8_t> bytes) {
  static const int fd = memfd_create("tesserak-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

// File operations that keep the written files in memory and never touch a
// file on disk: an existing file cannot be rewritten in place.
class MemoryFileOps : public fileio::FileOps {
 public:
  int create(const std::filesystem::path& path, unsigned) override {
    // Each file a number of its own: a batch has several open at once.
    const int fd = kFirstFakeFd + static_cast<int>(pending_.size());
    pending_[fd] = {path, {}};
    return fd;
  }
  int openExisting(const std::filesystem::path&) override { return errno = EROFS, -1; }
  long read(int, std::uint8_t*, std::size_t) override { return errno = EBADF, -1; }
  long write(int fd, const std::uint8_t* data, std::size_t size) override {
    auto& bytes = pending_.at(fd).second;
    bytes.insert(bytes.end(), data, data + size);
    return static_cast<long>(size);
  }
  int lock(int) override { return 0; }
  int truncate(int, std::uint64_t) override { return errno = EBADF, -1; }
  int sync(int) override { return 0; }
  void startWriteback(int) override {}
  int close(int) override { return 0; }
  int chmod(int, unsigned) override { return 0; }
  int chown(int, unsigned, unsigned) override { return 0; }
  int copyAttributes(const std::filesystem::path&, int) override { return 0; }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    for (const auto& [fd, file] : pending_) {
      if (file.first == from) files[to] = file.second;
    }
    return 0;
  }
  int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (files.count(to) != 0) return errno = EEXIST, -1;
    return rename(from, to);
  }
  int remove(const std::filesystem::path&) override { return 0; }

  std::map<std::filesystem::path, std::vector<std::uint8_t>> files;

 private:
  static constexpr int kFirstFakeFd = 1000;
  std::map<int, std::pair<std::filesystem::path, std::vector<std::uint8_t>>> pending_;
};

}  // namespace tesserak::fuzzing
