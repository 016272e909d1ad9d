// showtext: printable ASCII kept, every other byte an escape, and an output that never
// overflows and never ends in half an escape.
#include "ground/showtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct showcase {
  const char* name;
  std::string in;
  size_t size;  // of the output buffer
  std::string out;
};

const showcase showcases[] = {
    {"printable ASCII as it is", " OK ~ [x] \\", 64, " OK ~ [x] \\"},
    {"controls and ESC", "\x1B[2J\a\r\n\t", 64, "\\x1B[2J\\x07\\x0D\\x0A\\x09"},
    {"DEL and the 8-bit codes", "\x7F\x80\x9B\xA0\xFF", 64, "\\x7F\\x80\\x9B\\xA0\\xFF"},
    {"a C1 introducer in UTF-8",
     "\xC2\x9B"
     "31m",
     64, "\\xC2\\x9B31m"},
    {"empty", "", 1, ""},
    {"room for the NUL only", "AB", 1, ""},
    {"cut at the room left", "ABCDEF", 4, "ABC"},
    {"an escape that does not fit is left off",
     "A\x9B"
     "B",
     5, "A"},
    {"an escape that just fits",
     "A\x9B"
     "B",
     6, "A\\x9B"},
    {"every byte escaped fits in four each and the NUL", "\x01\x02\x03", 13, "\\x01\\x02\\x03"},
};

TEST(ShowText, EscapesAllButPrintableAsciiWithinTheBuffer) {
  for (const showcase& c : showcases) {
    SCOPED_TRACE(c.name);
    char buf[80];
    std::memset(buf, '#', sizeof buf);
    ASSERT_LE(c.size, sizeof buf);
    EXPECT_EQ(showtext(buf, c.size, c.in.c_str()), buf);
    EXPECT_EQ(std::string(buf), c.out);
    for (size_t i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << "written at " << i;
  }
}

TEST(ShowText, EveryByteValueComesOutPrintable) {
  for (int b = 1; b < 256; ++b) {
    const char in[2] = {static_cast<char>(b), '\0'};
    char out[5];
    showtext(out, sizeof out, in);
    for (const char* p = out; *p != '\0'; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << b << " gave " << int{c};
    }
    EXPECT_EQ(std::strlen(out), (b >= 0x20 && b <= 0x7E) ? 1u : 4u) << "byte " << b;
  }
}

}  // namespace
