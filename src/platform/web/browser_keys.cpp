#include "platform/web/browser_keys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "codepage/codepage.h"
#include "platform/keyboard.h"

namespace tesserak::platform {
namespace {

using Kind = BrowserKeyInput::Kind;

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 3> kCodes = {{
    {"Escape", key::kEsc},
    {"Enter", key::kEnter},
    {"Backspace", key::kBackspace},
}};
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 10> kExtended = {{
    {"ArrowUp", key::kUp},
    {"ArrowDown", key::kDown},
    {"ArrowLeft", key::kLeft},
    {"ArrowRight", key::kRight},
    {"Home", key::kHome},
    {"End", key::kEnd},
    {"PageUp", key::kPageUp},
    {"PageDown", key::kPageDown},
    {"Insert", key::kInsert},
    {"Delete", key::kDelete},
}};

// Whether the name is one character rather than a key's name ("a", "é", "€").
bool IsOneCharacter(std::string_view key, char32_t& ch) {
  return !key.empty() && codepage::DecodeUtf8(key, 0, ch) == key.size();
}

}  // namespace

BrowserKeyInput MapBrowserKey(const BrowserKey& e) {
  char32_t ch = 0;
  const bool character = IsOneCharacter(e.key, ch);
  // AltGr arrives as Ctrl+Alt on some systems; the character it types is ours.
  const bool altGr = e.ctrl && e.alt && !e.meta && character && ch >= 0x80;
  if ((e.ctrl || e.meta) && !altGr) return {};
  if (character) {
    // Alt with a plain character is a menu shortcut; Option on a Mac types others.
    if (e.alt && !altGr && ch < 0x80) return {};
    std::string codes = codepage::Utf8ToCp437(e.key);
    std::erase_if(codes, [](char c) { return static_cast<std::uint8_t>(c) < 32; });
    return {Kind::kText, 0, std::move(codes)};
  }
  if (e.alt) return {};
  for (const auto& [name, code] : kCodes) {
    if (e.key == name) return {Kind::kCode, code, {}};
  }
  for (const auto& [name, scan] : kExtended) {
    if (e.key == name) return {Kind::kExtended, scan, {}};
  }
  return {};
}

}  // namespace tesserak::platform
