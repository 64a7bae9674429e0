// Code page 437, the character set of every text the editor shows, types and stores.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesserak::codepage {

// The Unicode character for a code page 437 byte. Bytes 0-31 are returned as the
// control codes they are, since the editor treats them as keys, not glyphs.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte for a Unicode character, if it has one (controls 0-31 included).
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// Whole strings. Utf8ToCp437 drops characters without a code page 437 form and
// invalid UTF-8 sequences.
std::string Cp437ToUtf8(std::string_view cp437);
std::string Utf8ToCp437(std::string_view utf8);

// The text with every byte that does not begin a well-formed UTF-8 sequence
// replaced by U+FFFD, as text from outside (file names) must be for a display.
std::string ValidUtf8(std::string_view text);

}  // namespace tesserak::codepage
