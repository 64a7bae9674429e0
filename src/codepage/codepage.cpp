/*
 * Converts between code page 437 bytes and UTF-8 by way of Unicode code points. DecodeUtf8 does
 * the reading of UTF-8 and AppendUtf8 the encoding; the string functions loop over these and the
 * two single-character lookups. Bytes from 0x80 up share one table, indexed in one direction and
 * searched in the other, so the two directions agree. Malformed input does not stop a conversion:
 * the loops step one byte on and try again.
 */
#include "codepage/codepage.h"

#include <array>

namespace tesserak::codepage {
namespace {

// Unicode for bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char32_t kHouse = 0x2302;  // byte 0x7F

// Writes at most three bytes, enough up to U+FFFF; the callers here pass nothing higher. U+00E9
// becomes C3 A9: 0xC0 | 0x03, then 0x80 | 0x29.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace

std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& ch) {
  // Past the end this gives 0, which no continuation range accepts, so a sequence cut short by the
  // end of the text is rejected. As a lead byte that 0 would count as a character of length 1, so
  // callers keep i below the size.
  auto byteAt = [&](std::size_t k) { return k < text.size() ? static_cast<std::uint8_t>(text[k]) : 0; };
  const std::uint8_t lead = byteAt(i);
  if (lead < 0x80) {
    ch = lead;
    return 1;
  }
  // The length of the sequence and the range of its second byte.
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the rejection.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0F;
    // The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after ED, and
    // values above U+10FFFF after F4.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const std::uint8_t b = byteAt(i + k);
    if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return 0;
    // Each continuation byte adds six bits: E2 82 A7 goes from 0x02 to 0x82 to 0x20A7. If a later
    // byte is rejected, ch keeps a partial value, so it counts only when the length is not 0.
    ch = (ch << 6) | (b & 0x3F);
  }
  return length;
}

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  return kHigh[byte - 0x80];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  if (ch < 0x7F) return static_cast<std::uint8_t>(ch);
  // U+007F itself has no byte: it is not in the table either, and 0x7F stands for kHouse.
  if (ch == kHouse) return 0x7F;
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t ch = 0;
    const std::size_t length = DecodeUtf8(utf8, i, ch);
    if (length == 0) {
      // Only one byte is skipped, so a good character right after a broken sequence is still
      // found.
      ++i;
      continue;
    }
    i += length;
    if (auto byte = UnicodeToCp437(ch)) out += static_cast<char>(*byte);
  }
  return out;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t ch = 0;
    const std::size_t length = DecodeUtf8(text, i, ch);
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      // One replacement for each rejected byte: a lone E2 82 gives two. Each takes three bytes, so
      // the result can outgrow the reserved size.
      AppendUtf8(out, 0xFFFD);
      ++i;
    }
  }
  return out;
}

}  // namespace tesserak::codepage
