#include "util/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

TEST(UpperCaseCE, SlovakAndCzechLettersKeepTheirDiacritics) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Žltučký kôň", "ŽLTUČKÝ KÔŇ"},
      {"áäčďéěíĺľňóőôřŕšťüúůýž", "ÁÄČĎÉĚÍĹĽŇÓŐÔŘŔŠŤÜÚŮÝŽ"},
      {"abc xyz 019 ?!", "ABC XYZ 019 ?!"},
      {"ÁÄČ ABC", "ÁÄČ ABC"},
      {"ąłśćźżńűö", "ąłśćźżńűö"},  // letters of other languages stay
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(cp1250ToUtf8(UpperCaseCE(W(c.in))), c.out);
  }
}

TEST(UpperCaseCE, ChangesExactly48BytesAndNoTargetIsASource) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string up = UpperCaseCE(all);
  ASSERT_EQ(up.size(), all.size());
  int changed = 0;
  for (int b = 0; b < 256; ++b) changed += up[b] != all[b];
  EXPECT_EQ(changed, 26 + 22);
  EXPECT_EQ(UpperCaseCE(up), up);
}

TEST(ContainsKeyword, ContainmentRule) {
  struct Case {
    const char* text;
    const char* keyword;
    bool contained;
  } cases[] = {
      {"Kedy je čas?", "ČAS", true},
      {"Kedy je čas?", "cas", false},  // č is not c
      {"Kedy je ČAS?", "čas", true},
      {"Linuxák", "NUXÁ", true},  // anywhere, no word boundaries
      {"Linux", " linux", false},  // the keyword is not trimmed
      {"", "", false},
      {"cokoľvek", "", false},
      {"", "a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.keyword);
    EXPECT_EQ(ContainsKeyword(W(c.text), W(c.keyword)), c.contained);
  }
}

TEST(Pos, FirstOccurrenceCountsFromOne) {
  EXPECT_EQ(Pos("b", "abcb"), 2u);
  EXPECT_EQ(Pos("abc", "abc"), 1u);
  EXPECT_EQ(Pos("x", "abc"), 0u);
  EXPECT_EQ(Pos("", "abc"), 0u);
  EXPECT_EQ(Pos("abcd", "abc"), 0u);
}

TEST(Trim, RemovesCodesUpTo32AtBothEnds) {
  const std::string inner = W("a \t ž");
  const std::string padded = std::string("\x01\t \r\n", 5) + std::string(1, '\0') + inner + " \x1F\r\n";
  EXPECT_EQ(Trim(padded), inner);
  EXPECT_EQ(TrimRight(padded), padded.substr(0, padded.size() - 4));
  EXPECT_EQ(Trim(" \t\r\n "), "");
  EXPECT_EQ(TrimRight("  "), "");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // no-break space is above 32
}

// The definition, step by step: replace the leftmost occurrence, search the
// whole new text again.
std::string NaiveReplaceAll(const std::string& what, const std::string& with, std::string text) {
  for (std::size_t p; (p = text.find(what)) != std::string::npos;)
    text = text.substr(0, p) + with + text.substr(p + what.size());
  return text;
}

TEST(ReplaceAll, Examples) {
  struct Case {
    const char* what;
    const char* with;
    const char* text;
    const char* out;
  } cases[] = {
      {"'", "\"", "it's Bob's", "it\"s Bob\"s"},
      {"\r\n", "\r", "a\r\nb\r\n", "a\rb\r"},
      {"ab", "a", "aab", "aa"},
      {"ab", "b", "aab", "b"},          // the replacement forms a new occurrence
      {"ab", "", "aaabbb", ""},         // so does a deletion
      {"xx", "x", "xxxxxxxx", "x"},
      {"abc", "x", "ab", "ab"},
      {"", "x", "abc", "abc"},
      {"a", "aa", "aba", "aabaa"},      // with contains what: one pass
      {"ab", "xaby", "abab", "xabyxaby"},
      {"a", "ba", "aa", "baba"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " -> " + c.with + " in " + c.text);
    EXPECT_EQ(ReplaceAll(c.what, c.with, c.text), c.out);
  }
}

TEST(DeleteAll, Examples) {
  EXPECT_EQ(DeleteAll(".0", "( EvCis=10.0 )"), "( EvCis=10 )");
  EXPECT_EQ(DeleteAll(".0", "( EvCis=1..00 )"), "( EvCis=1 )");
  EXPECT_EQ(DeleteAll(W("ž"), W("žaba žije")), W("aba ije"));
  EXPECT_EQ(DeleteAll("", "abc"), "abc");
  EXPECT_EQ(DeleteAll("abc", ""), "");
}

// Every text over {a, b} up to 10 letters, every what up to 3 letters and
// every shorter with: the fast rescanning gives what the definition gives.
TEST(ReplaceAll, AgreesWithTheDefinitionOnAllSmallTexts) {
  auto allWords = [](std::size_t maxLen, std::size_t minLen) {
    std::vector<std::string> words{""}, out;
    for (std::size_t len = 0; len <= maxLen; ++len) {
      std::vector<std::string> next;
      for (const auto& w : words) {
        if (w.size() >= minLen) out.push_back(w);
        if (len < maxLen) {
          next.push_back(w + 'a');
          next.push_back(w + 'b');
        }
      }
      words = std::move(next);
    }
    return out;
  };
  const auto texts = allWords(10, 0);
  for (const auto& what : allWords(3, 1)) {
    for (const auto& with : allWords(what.size() - 1, 0)) {
      for (const auto& text : texts) {
        const std::string want = NaiveReplaceAll(what, with, text);
        ASSERT_EQ(ReplaceAll(what, with, text), want) << what << " -> " << with << " in " << text;
        if (with.empty()) {
          ASSERT_EQ(DeleteAll(what, text), want) << what << " in " << text;
        }
      }
    }
  }
}

TEST(DeleteAll, NestedOccurrencesInALargeText) {
  const std::size_t k = 300000;
  EXPECT_EQ(DeleteAll("ab", std::string(k, 'a') + std::string(k, 'b')), "");
  EXPECT_EQ(ReplaceAll("(x)", "x", std::string(k, '(') + "x" + std::string(k, ')')), "x");
  std::string crlf;
  for (std::size_t i = 0; i < k; ++i) crlf += "ab\r\n";
  EXPECT_EQ(ReplaceAll("\r\n", "\r", crlf).size(), 3 * k);
}

TEST(CountOccurrences, OverlappingCountSeparately) {
  EXPECT_EQ(CountOccurrences(",", "a,b,c"), 2);
  EXPECT_EQ(CountOccurrences("aa", "aaa"), 2);
  EXPECT_EQ(CountOccurrences("\"", "\"a\"\"b\""), 4);
  EXPECT_EQ(CountOccurrences("x", "abc"), 0);
  EXPECT_EQ(CountOccurrences("", "abc"), 0);
}

TEST(FieldAt, FieldsCountFromZero) {
  struct Case {
    const char* delimiter;
    const char* text;
    int n;
    const char* out;
  } cases[] = {
      {",", "a,b,c", 0, "a"}, {",", "a,b,c", 1, "b"},   {",", "a,b,c", 2, "c"},
      {",", "a,b,c", 3, ""},  {",", "a,b,c", 255, ""},  {",", "abc", 0, "abc"},
      {",", ",,x", 1, ""},    {",", ",,x", 2, "x"},     {"\"", "\"Ján Novák\" <j@n.sk>", 1, "Ján Novák"},
      {"\"", "\"Ján", 1, "Ján"},  // no closing quote: the rest
      {"::", "a::b::c", 2, "c"}, {"", "abc", 0, "abc"}, {"", "abc", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
    EXPECT_EQ(FieldAt(W(c.delimiter), W(c.text), static_cast<std::uint8_t>(c.n)), W(c.out));
  }
}

TEST(NthPosition, PositionOfTheNthDelimiter) {
  EXPECT_EQ(NthPosition(',', "a,b,c", 1), 2u);
  EXPECT_EQ(NthPosition(',', "a,b,c", 2), 4u);
  EXPECT_EQ(NthPosition(',', "a,b,c", 3), 0u);
  EXPECT_EQ(NthPosition('\r', "x\r\rbody", 2), 3u);
  EXPECT_EQ(NthPosition(',', "abc", 1), 0u);
  EXPECT_EQ(NthPosition(',', "", 1), 0u);
}

TEST(IntToText, DecimalForm) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(42), "42");
  EXPECT_EQ(IntToText(-7), "-7");
  EXPECT_EQ(IntToText(std::numeric_limits<std::int32_t>::max()), "2147483647");
  EXPECT_EQ(IntToText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(FloatToDotText, WholeAndFractionalValues) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {7, "7.0"},       {1000, "1000.0"}, {0, "0.0"},     {12, "12.0"},    {0.5, "0.5"},
      {0.25, "0.25"},   {0.05, "0.05"},   {3.125, "3.125"}, {-3, "-3.0"}, {-2.5, "-2.5"},
      {-0.5, "-0.5"},   {1e20, "100000000000000000000.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(FloatToDotText(c.in), c.out);
  }
  EXPECT_EQ(FloatToDotText(std::nan("")), "nan");
  EXPECT_EQ(FloatToDotText(-HUGE_VAL), "-inf");
  // Ends, with a long run of zeros, for the smallest positive value.
  EXPECT_EQ(FloatToDotText(std::numeric_limits<double>::denorm_min()).substr(0, 6), "0.0000");
}

TEST(FloatToOneDecimal, RoundsOnTheSecondDigitOfTheFloat) {
  struct Case {
    float in;
    const char* out;
  } cases[] = {
      {0.0f, "0,0"},     {87.46f, "87,5"},  {87.44f, "87,4"},   {99.96f, "100,0"},
      {100.0f, "100,0"}, {66.666f, "66,7"}, {0.35f, "0,3"},     {0.05f, "0,1"},
      {9.96f, "10,0"},   {33.3333f, "33,3"}, {-12.46f, "-12,5"}, {-0.04f, "-0,0"},
      {-99.96f, "-100,0"}, {3e9f, "3000000000,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(FloatToOneDecimal(c.in), c.out);
  }
  EXPECT_EQ(FloatToOneDecimal(std::nanf("")), "0,0");
}

TEST(TextToInt, LeadingNumberOfTheTrimmedText) {
  struct Case {
    const char* in;
    std::int32_t out;
  } cases[] = {
      {" 42 ", 42},
      {"abc", 0},
      {"5 sekúnd", 5},
      {"12 minút", 12},
      {"", 0},
      {"   ", 0},
      {"+7", 7},
      {"-7", -7},
      {" -7\r\n", -7},
      {"-7 dní", 7},  // the sign counts only for a whole number
      {"-", 0},
      {"- 5", 0},
      {"x5", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"99999999999", std::numeric_limits<std::int32_t>::max()},
      {"-99999999999", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(TextToInt(W(c.in)), c.out);
  }
}

TEST(IsDigit, OnlyZeroToNine) {
  for (int b = 0; b < 256; ++b) EXPECT_EQ(IsDigit(static_cast<char>(b)), b >= '0' && b <= '9') << b;
}

TEST(RemoveDuplicateItems, EachTextOnceInOrder) {
  using List = std::vector<std::string>;
  struct Case {
    List in, out;
  } cases[] = {
      {{"", "Linux", "Linux", "Windows"}, {"", "Linux", "Windows"}},
      {{"Linux", "LINUX"}, {"Linux", "LINUX"}},
      {{"a", "b", "a"}, {"b", "a"}},  // the last of equal items stays
      {{"x", "x", "x"}, {"x"}},
      {{"c", "a", "c", "b", "a"}, {"c", "b", "a"}},
      {{}, {}},
  };
  for (auto& c : cases) {
    RemoveDuplicateItems(c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(ReVec, TurnsTheLeadingReplyMarkerIntoRE) {
  using List = std::vector<std::string>;
  struct Case {
    const char* subject;
    List prefixes;
    const char* out;
  } cases[] = {
      {"Re:Hello", {}, "RE: Hello"},
      {"re:   Hello  ", {}, "RE: Hello"},
      {"RE:", {}, "RE: "},
      {"rE: Ahoj", {}, "RE: Ahoj"},
      {"Re", {}, "Re"},
      {"  Ahoj", {}, "  Ahoj"},
      {"Odp: Ahoj", {"ODP:"}, "RE: Ahoj"},
      {"Odp:Re: x", {"ODP:"}, "RE: Re: x"},
      {"RE: Odp: x", {"ODP:"}, "RE: Odp: x"},
      {"Otázka  ", {"ODP:"}, "Otázka  "},
      {"Odp", {"ODP:"}, "Odp"},
      {"AW: Frage", {"AW:", "ODP:"}, "RE: Frage"},
      {"odpoveď: čo", {"ODPOVEĎ:"}, "RE: čo"},
      {"Fw: Re: x", {"FW:", "RE:"}, "RE: Re: x"},  // each prefix once, in order
      {"Re: Fw: x", {"FW:", "RE:"}, "RE: Fw: x"},
      {"Ahoj", {""}, "Ahoj"},  // an empty prefix marks nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    List prefixes;
    for (const auto& p : c.prefixes) prefixes.push_back(W(p));
    EXPECT_EQ(ReVec(W(c.subject), prefixes), W(c.out));
  }
}

}  // namespace
}  // namespace tarabuk
