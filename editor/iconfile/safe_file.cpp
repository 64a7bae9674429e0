// Placeholder until the safe writer lands.
#include "safe_file.h"

namespace tesserak::iconfile {
std::optional<std::filesystem::path> PathFromCp437(std::string_view) { return std::nullopt; }
ReadResult ReadFileBounded(const std::filesystem::path&, std::size_t) { return {}; }
int FileOps::create(const std::filesystem::path&, unsigned) { return -1; }
long FileOps::write(int, const std::uint8_t*, std::size_t) { return -1; }
int FileOps::sync(int) { return -1; }
int FileOps::close(int) { return -1; }
int FileOps::rename(const std::filesystem::path&, const std::filesystem::path&) { return -1; }
int FileOps::remove(const std::filesystem::path&) { return -1; }
FileOps& SystemFileOps() {
  static FileOps ops;
  return ops;
}
WriteResult WriteFileSafely(const std::filesystem::path&, std::span<const std::uint8_t>, FileOps&) { return {}; }
}  // namespace tesserak::iconfile
