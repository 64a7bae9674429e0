// The code page 437 table against the C library's own converter.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "codepage/codepage.h"

namespace {

// Takes the bytes 0x80 to 0xFF one at a time: iconv turns the byte into UTF-8, Cp437ToUtf8 must
// give the same text, and Utf8ToCp437 must bring that text back to the byte.
TEST(CodepageTable, HighHalfMatchesIconv) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc has no CP437 converter";
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << byte;
    // iconv lowers outLeft by what it wrote: 8 - 6 = 2 bytes for 0x81, ü.
    const std::string expected(out, sizeof out - outLeft);
    const std::string cp437(1, static_cast<char>(byte));
    EXPECT_EQ(tesserak::codepage::Cp437ToUtf8(cp437), expected) << "byte 0x" << std::hex << byte;
    EXPECT_EQ(tesserak::codepage::Utf8ToCp437(expected), cp437) << "byte 0x" << std::hex << byte;
  }
  iconv_close(cd);
}

}  // namespace
