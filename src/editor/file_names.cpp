/*
 * Turns a typed name into a path once its bytes pass a check.
 */
#include "editor/file_names.h"

#include "codepage/codepage.h"

namespace tesserak {

std::optional<std::filesystem::path> PathFromCp437(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const char c : name) {
    // Without the cast, codes 128-255 would be negative where char is signed.
    if (static_cast<unsigned char>(c) < 32) return std::nullopt;
  }
  return std::filesystem::path(codepage::Cp437ToUtf8(name));
}

}  // namespace tesserak
