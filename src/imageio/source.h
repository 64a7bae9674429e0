// The bytes of an input picture, read where a decoder needs them, so that a
// large file is never held whole: from memory, or from an open file.
#pragma once

#include <cstdint>
#include <span>

namespace tesserak::imageio {

class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // Exactly count bytes from offset; false when they are not all there or
  // cannot be read.
  virtual bool read(std::uint64_t offset, std::uint8_t* data, std::size_t count) = 0;
};

class MemorySource : public Source {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::uint8_t* data, std::size_t count) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A regular file of a size known when it was opened; the source closes it.
class FileSource : public Source {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::uint8_t* data, std::size_t count) override;
  // The errno of the first read that failed, 0 if none did (a file that got
  // shorter reads as damaged, not as failed).
  int error() const { return error_; }

 private:
  int fd_;
  std::uint64_t size_;
  int error_ = 0;
};

}  // namespace tesserak::imageio
