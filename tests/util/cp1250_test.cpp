#include "util/cp1250.h"

#include <gtest/gtest.h>

namespace tarabuk {
namespace {

TEST(Cp1250, SlovakLettersRoundTrip) {
  const std::string utf8 = "Žltučký kôň úpel ďábelské ódy; Ľ ĺ ŕ ä ô ň ť š";
  const std::string cp = utf8ToCp1250(utf8);
  EXPECT_EQ(cp.size(), 46u);  // one byte per letter
  EXPECT_EQ(static_cast<unsigned char>(cp[0]), 0x8E);  // Ž
  EXPECT_EQ(cp1250ToUtf8(cp), utf8);
}

TEST(Cp1250, EveryDefinedByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) continue;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(utf8ToCp1250(cp1250ToUtf8(one)), one) << "byte " << b;
  }
}

TEST(Cp1250, UndefinedAndMissingCharacters) {
  EXPECT_EQ(cp1250ToUtf8("\x81"), "\xEF\xBF\xBD");       // U+FFFD
  EXPECT_EQ(utf8ToCp1250("a\xE2\x82\xACz"), "a\x80z");   // euro sign exists
  EXPECT_EQ(utf8ToCp1250("ł ą ß"), "\xB3 \xB9 \xDF");    // Polish and German exist
  EXPECT_EQ(utf8ToCp1250("ø"), "?");                     // Danish ø does not
  EXPECT_EQ(utf8ToCp1250("日本"), "??");
  EXPECT_EQ(utf8ToCp1250("a\xC3"), "a?");                // cut sequence
  EXPECT_EQ(utf8ToCp1250("\xC3(x"), "?(x");              // malformed continuation
}

}  // namespace
}  // namespace tarabuk
