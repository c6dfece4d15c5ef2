// Finding the first keyword list that a text holds a keyword of.
#include "discussions/keyword_lists.h"

#include <gtest/gtest.h>

#include <random>

#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {
namespace {

// The rule as the questions pass states it, keyword by keyword.
std::size_t firstHeldOneByOne(const std::vector<std::vector<std::string>>& lists, std::string_view text,
                              std::size_t limit) {
  const std::string upper = UpperCaseCE(text);
  for (std::size_t i = 0; i < std::min(limit, lists.size()); ++i)
    for (const auto& k : lists[i])
      if (!k.empty() && upper.find(k) != std::string::npos) return i;
  return limit;
}

TEST(KeywordLists, Cases) {
  const std::vector<std::vector<std::string>> lists = {
      {"BC"}, {"ABCD", "XYZ"}, {"", "TLAČ"}, {"ŠKODA"}, {"AAB"}, {}, {"XY"}};
  std::vector<std::vector<std::string>> cp;
  for (const auto& l : lists) {
    cp.emplace_back();
    for (const auto& k : l) cp.back().push_back(W(k));
  }
  const KeywordLists keys(cp);
  struct Case {
    std::string text;
    std::size_t limit, first;
  } cases[] = {
      {"abcd", 7, 0},          // a keyword inside another, of an earlier list
      {"xyz", 7, 1},           // the longer keyword's list comes first
      {"xy", 7, 6},
      {"a tlač faktúr", 7, 2},  // lower case and diacritics, as UpperCaseCE takes them
      {"Škoda", 7, 3},
      {"aaab", 7, 4},          // a match that starts inside a failed one
      {"abcd", 0, 0},          // nothing below the limit
      {"xyz", 1, 1},           // list 1 is not below 1
      {"", 7, 7},
      {"nič", 7, 7},           // the empty keyword is held by no text
      {"abxyc", 7, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(keys.firstHeld(W(c.text), c.limit), c.first);
    EXPECT_EQ(firstHeldOneByOne(cp, W(c.text), c.limit), c.first);
  }
}

// Random keywords over a small alphabet, so that they overlap and nest, and
// random texts of any bytes; also with so many keywords that the lists are
// searched one by one.
TEST(KeywordLists, AgreeWithTheSearchKeywordByKeyword) {
  std::mt19937 rng(5);
  const std::string alphabet = W("abAB čČšŠ") + std::string("\x00\xFF", 2);
  const auto word = [&](std::size_t maxLength) {
    std::string w(rng() % (maxLength + 1), ' ');
    for (auto& c : w) c = alphabet[rng() % alphabet.size()];
    return w;
  };
  for (const bool huge : {false, true}) {
    std::vector<std::vector<std::string>> lists(huge ? 40 : 12);
    for (auto& l : lists) {
      const std::size_t n = huge ? 300 : rng() % 6;
      for (std::size_t i = 0; i < n; ++i) l.push_back(UpperCaseCE(word(huge ? 200 : 5)));
    }
    // Every byte value in some keyword: a class for each, and one for none.
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
    lists.back().push_back(all);
    const KeywordLists keys(lists);
    for (int t = 0; t < (huge ? 100 : 20000); ++t) {
      const std::string text = word(huge ? 400 : 40);
      const std::size_t limit = rng() % (lists.size() + 2);
      ASSERT_EQ(keys.firstHeld(text, limit), firstHeldOneByOne(lists, text, limit)) << text;
    }
  }
}

}  // namespace
}  // namespace tarabuk
