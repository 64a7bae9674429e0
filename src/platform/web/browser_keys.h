// Which key presses of a web page go to the editor, and as what: the keys the
// editor takes become PC key codes; the browser's own shortcuts (anything with
// Ctrl or the Command key, Alt with a plain letter, the function keys, Tab)
// stay the browser's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tesserak::platform {

struct BrowserKeyInput {
  enum class Kind {
    kBrowser,   // not ours: the browser handles it as usual
    kCode,      // one key code
    kExtended,  // 0 and a scan code
    kText,      // typed characters, code page 437 (may be empty: nothing to type)
  };
  Kind kind = Kind::kBrowser;
  std::uint8_t code = 0;
  std::string text;
};

// A key-down event as the browser names it (KeyboardEvent.key, in UTF-8) with
// its modifiers.
struct BrowserKey {
  std::string_view key;
  bool ctrl = false, alt = false, meta = false;
};

BrowserKeyInput MapBrowserKey(const BrowserKey& event);

}  // namespace tesserak::platform
