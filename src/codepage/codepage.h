// Code page 437, the character set of every text the editor shows, types and stores.
#pragma once

#include <cstddef>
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

// The length of the well-formed UTF-8 sequence at text[i], with its character
// in ch; 0 where none begins there (overlong forms, surrogates and code points
// above U+10FFFF are not well formed).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& ch);

// Whole strings. Utf8ToCp437 drops characters without a code page 437 form and
// invalid UTF-8 sequences.
std::string Cp437ToUtf8(std::string_view cp437);
std::string Utf8ToCp437(std::string_view utf8);

// The text with every byte that does not begin a well-formed UTF-8 sequence
// replaced by U+FFFD, as text from outside (file names) must be for a display.
std::string ValidUtf8(std::string_view text);

}  // namespace tesserak::codepage
