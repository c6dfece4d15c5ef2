#include "import/encoded_words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "import/charset_conversion.h"

namespace tarabuk {
namespace {

TEST(Base64, LenientDecoding) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"xaFrb2Rh", "\xC5\xA1koda"},
      {"xaE=", "\xC5\xA1"},
      {"xaE", "\xC5\xA1"},            // padding missing
      {"xa E\r\n=", "\xC5\xA1"},      // bytes outside the alphabet are passed over
      {"QQ==QUJD", "A"},              // decoding stops at "="
      {"Q", ""},                      // six bits make no byte
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(decodeBase64(c.in), c.out);
  }
}

TEST(CharsetConversion, ThroughIconv) {
  EXPECT_EQ(convertCharset("\xB9\xBE", "ISO-8859-2", "windows-1250"), "\x9A\x9E");
  EXPECT_EQ(convertCharset("\xC5\xA1", "utf-8", "WINDOWS-1250"), "\x9A");
  EXPECT_EQ(convertCharset("\xE6\x97\xA5x", "UTF-8", "ISO-8859-2"), "?x");  // not in the set
  EXPECT_EQ(convertCharset("a\xFF" "b", "UTF-8", "ISO-8859-2"), "a?b");      // not valid UTF-8
  EXPECT_EQ(convertCharset("\xC5", "UTF-8", "ISO-8859-2"), "?");             // cut sequence
  EXPECT_EQ(convertCharset("\x9A", "WINDOWS-1250", "UTF-7"), "+AWE-");      // shift state flushed
  EXPECT_EQ(convertCharset("\xFF\xFE", "utf-8", "UTF-8"), "\xFF\xFE");      // same set: bytes kept
  EXPECT_EQ(convertCharset("", "ISO-8859-2", "UTF-8"), "");
  EXPECT_EQ(convertCharset("a", "X-NO-SUCH-SET", "UTF-8"), std::nullopt);
  EXPECT_EQ(convertCharset("a", "UTF-8//IGNORE", "ISO-8859-2"), std::nullopt);
  EXPECT_EQ(convertCharset("a", "../../etc/x", "ISO-8859-2"), std::nullopt);
  EXPECT_EQ(convertCharset("a", "", "ISO-8859-2"), std::nullopt);
}

TEST(EncodedWords, Decoding) {
  struct Case {
    std::string in;
    std::string target;
    std::string out;
  } cases[] = {
      {"=?ISO-8859-2?Q?=B9koda?=", "ISO-8859-2", "\xB9koda"},
      {"=?iso-8859-2?q?=B9koda?=", "ISO-8859-2", "\xB9koda"},
      {"=?ISO-8859-2?Q?=B9koda?=", "WINDOWS-1250", "\x9Akoda"},
      {"=?UTF-8?B?xaFrb2Rh?=", "WINDOWS-1250", "\x9Akoda"},
      {"=?utf-8?b?xaFrb2Rh?=", "UTF-8", "\xC5\xA1koda"},
      {"=?UTF-8?Q?=C5=A1?=", "UTF-8", "\xC5\xA1"},
      {"=?UTF-7?Q?+AWE-koda?=", "WINDOWS-1250", "\x9Akoda"},
      {"=?UTF-8*sk?Q?=C5=A1?=", "WINDOWS-1250", "\x9A"},  // language after "*"
      {"=?UTF-8?Q?=E6=97=A5_x?=", "ISO-8859-2", "? x"},
      {"=?UTF-8?Q?=5F_?=", "UTF-8", "_ "},  // "_" is a blank, "=5F" an underscore
      {"=?UTF-8?Q?" "?=", "UTF-8", ""},
      // Text around the words stays; blanks between two words go.
      {"Re: =?ISO-8859-2?Q?a?= =?ISO-8859-2?Q?b?=  end", "ISO-8859-2", "Re: ab  end"},
      {"=?ISO-8859-2?Q?a?= - =?ISO-8859-2?Q?b?=", "ISO-8859-2", "a - b"},
      {"=?ISO-8859-2?Q?a?==?ISO-8859-2?Q?b?=", "ISO-8859-2", "ab"},
      // Broken words stay as written; a good word after one is still decoded.
      {"=?ISO-8859-2?X?a?=", "ISO-8859-2", "=?ISO-8859-2?X?a?="},
      {"=?ISO-8859-2?QQ?a?=", "ISO-8859-2", "=?ISO-8859-2?QQ?a?="},
      {"=?" "?Q?a?=", "ISO-8859-2", "=?" "?Q?a?="},
      {"=?ISO-8859-2?Q?=B9koda", "ISO-8859-2", "=?ISO-8859-2?Q?=B9koda"},
      {"=?ISO-8859-2?Q", "ISO-8859-2", "=?ISO-8859-2?Q"},
      {"a =?", "ISO-8859-2", "a =?"},
      {"=?=?UTF-8?Q?x?=", "UTF-8", "=?x"},
      // Unknown character sets stay as written, the rest is decoded.
      {"=?X-UNKNOWN?Q?a?= =?UTF-8?Q?b?=", "UTF-8", "=?X-UNKNOWN?Q?a?= b"},
      {"=?x y?Q?a?= =?UTF-8?Q?b?=", "UTF-8", "=?x y?Q?a?= b"},
      {"=?UTF-8//IGNORE?Q?a?=", "ISO-8859-2", "=?UTF-8//IGNORE?Q?a?="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in + " -> " + c.target);
    EXPECT_EQ(decodeEncodedWords(c.in, c.target), c.out);
  }
}

TEST(EncodedWords, RandomInputNeverFailsAndPlainTextStays) {
  std::mt19937 rng(2047);
  const char* pieces[] = {"=?", "?=", "?", "=", "Q", "b", "_", "UTF-8", "ISO-8859-2", "utf-7",
                          "+AWE-", "=C5", "=A1", "xaE", " ", "\r\n", "\xB9"};
  const char* targets[] = {"ISO-8859-2", "WINDOWS-1250", "UTF-7", "UTF-8"};
  for (int round = 0; round < 5000; ++round) {
    std::string in;
    const int n = static_cast<int>(rng() % 24);
    for (int k = 0; k < n; ++k) {
      if (rng() % 5 == 0) {
        in += static_cast<char>(rng() % 256);
      } else {
        in += pieces[rng() % std::size(pieces)];
      }
    }
    const std::string out = decodeEncodedWords(in, targets[rng() % std::size(targets)]);
    if (in.find("=?") == std::string::npos) {
      EXPECT_EQ(out, in);
    }
  }
}

TEST(EncodedWords, LongBrokenHeaderStaysAndEnds) {
  // Many broken words that all share the one end mark far behind them: no
  // word start may search the rest of the text again.
  std::string in;
  for (int k = 0; k < 150000; ++k) in += "=?a?bb?c";
  in += "?=";
  EXPECT_EQ(decodeEncodedWords(in, "UTF-8"), in);
}

}  // namespace
}  // namespace tarabuk
