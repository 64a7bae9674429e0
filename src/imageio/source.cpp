/*
 * Serves byte ranges from memory or from a file descriptor; both check the range against the size
 * before touching the data.
 */
#include "imageio/source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tesserak::imageio {

bool MemorySource::read(std::uint64_t offset, std::uint8_t* data, std::size_t count) {
  // Subtracting avoids a sum that could wrap: of 10 bytes, offset 8 leaves 2, so count 3 fails.
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  if (count > 0) std::memcpy(data, bytes_.data() + offset, count);
  return true;
}

FileSource::~FileSource() { ::close(fd_); }

bool FileSource::read(std::uint64_t offset, std::uint8_t* data, std::size_t count) {
  if (offset > size_ || count > size_ - offset) return false;
  while (count > 0) {
    const ssize_t got = ::pread(fd_, data, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended early, which leaves error_ unset.
    if (got <= 0) {
      if (got < 0 && error_ == 0) error_ = errno;
      return false;
    }
    data += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace tesserak::imageio
