#include "import/quoted_printable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tarabuk {
namespace {

TEST(QuotedPrintable, Decoding) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Dobr=FD de=F2", "Dobr\xFD de\xF2"},
      {"=e1=Ab=0d", "\xE1\xAB\r"},                // hex digits in either case
      {"ab=\r\ncd", "abcd"},                      // soft line break, CR LF
      {"ab=\rcd", "abcd"},                        // CR alone
      {"ab=\ncd", "abcd"},                        // LF alone
      {"ab=\r\r\ncd", "ab\r\ncd"},                // only one line end goes
      {"a=ZZb", "a b"},                           // not an escape: one blank for three
      {"a=4Gb", "a b"},
      {"==41", " 1"},                             // an escape never starts inside another
      {"ab=", "ab"},                              // "=" at the end is dropped
      {"ab=4", "ab4"},                            // ... also with one byte after it
      {"=", ""},
      {"", ""},
      {"\xE1\x9A?_ \t\r\n", "\xE1\x9A?_ \t\r\n"},  // every other byte stays
      {std::string("a\0=00b", 6), std::string("a\0\0b", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(decodeQuotedPrintable(c.in), c.out);
  }
}

TEST(QuotedPrintable, RandomInputNeverGrowsTheText) {
  std::mt19937 rng(7);
  const std::string alphabet = "=\r\nA0f9 x";
  for (int round = 0; round < 2000; ++round) {
    std::string in;
    const int n = static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) {
      in += rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    }
    EXPECT_LE(decodeQuotedPrintable(in).size(), in.size()) << in;
  }
}

}  // namespace
}  // namespace tarabuk
