#include "settings/comma_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "store/text_order.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {
namespace {

using List = std::vector<std::string>;

List Utf8(const List& items) {
  List out;
  for (const auto& s : items) out.push_back(cp1250ToUtf8(s));
  return out;
}

// What the settings file gives back for a stored comma text.
std::string AsRead(const std::string& stored) {
  IniContents ini;
  ini.writeString("S", "k", stored);
  return IniContents(ini.bytes()).readString("S", "k", "");
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(GetCommaText, DecodesTheTextAsRead) {
  struct Case {
    const char* name;
    std::string read;  // the value as the settings file gives it back
    List expected;
  } cases[] = {
      {"empty", "", {}},
      {"one item", "a", {"a"}},
      {"sorted", "b\",\"a", {"a", "b"}},
      {"letter case ignored, repeats kept", "b\",\"A\",\"a\",\"a", {"A", "a", "a", "b"}},
      {"empty items skipped", "\",\"a\",\"\",\"", {"a"}},
      {"blanks inside items kept", " a\",\"b ", {" a", "b "}},
      {"an odd quote: the piece after the last quote is empty", "a\"b", {"a"}},
      // 128 items are 256 quotes, of which the decoder sees none.
      {"128 items", "x" + Repeat("\",\"x", 127), {}},
      // 129 items: 258 quotes seen as 2, so one piece.
      {"129 items", "first" + Repeat("\",\"x", 128), {"first"}},
      // 257 quotes seen as 1: half of it rounds to 0, not 1.
      {"0.5 pieces round to 0", "a" + Repeat("\"b", 255), {}},
      // 261 quotes seen as 5: 2.5 rounds to 2, so fields 1 and 3 only.
      {"2.5 pieces round to 2", "a\"b\"c\"d\"e" + Repeat("\"f", 255), {"a", "c"}},
      // 259 quotes seen as 3: 1.5 rounds to 2.
      {"1.5 pieces round to 2", "a\"b\"c" + Repeat("\"f", 255), {"a", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetCommaText(c.read), c.expected);
  }
}

TEST(GetCommaText, SortsBySlovakCollation) {
  // As the grids order names: č after c, ž after z, letter case aside
  // (capitals first where only the case differs); not by code-page bytes,
  // where Č (0xC8) comes after Z.
  EXPECT_EQ(Utf8(GetCommaText(W("ž\",\"Z\",\"č\",\"a\",\"Č\",\"b\",\"Zvuk\",\"Čítačky\",\"Cesta"))),
            (List{"a", "b", "Cesta", "Č", "č", "Čítačky", "Z", "Zvuk", "ž"}));
}

TEST(SetCommaText, EncodesAsStored) {
  EXPECT_EQ(SetCommaText({}), "");
  EXPECT_EQ(SetCommaText({"a"}), "\"a\"");
  EXPECT_EQ(SetCommaText({"a", "b", "c"}), "\"a\",\"b\",\"c\"");
  EXPECT_EQ(SetCommaText({"c", "a"}), "\"c\",\"a\"");  // in the order given
}

TEST(CommaText, ListsThatFitComeBackThroughTheSettingsFileSorted) {
  const List lists[] = {
      {},
      {"b", "a"},
      {W("kôň"), W("KÔŇ"), "linux", " s medzerou ", "'apostrof'"},
      List(127, "x"),
      List(1, std::string(2045, 'x')),                      // 2047 stored
      {std::string(1000, 'a'), std::string(1042, 'b')},  // 2047 stored
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.size());
    ASSERT_TRUE(CommaTextFits(list));
    List expected = list;
    SortIgnoringCase(expected);
    EXPECT_EQ(GetCommaText(AsRead(SetCommaText(list))), expected);
  }
}

TEST(CommaText, TheLimitIsReported) {
  struct Case {
    const char* name;
    List items;
    bool fits;
  } cases[] = {
      {"127 items", List(127, "x"), true},
      {"128 items", List(128, "x"), false},
      {"2047 characters", List(1, std::string(2045, 'x')), true},
      {"2048 characters", List(1, std::string(2046, 'x')), false},
      {"a double quote", {"a\"b"}, false},
      {"an empty item", {"a", ""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommaTextFits(c.items), c.fits);
  }
  // Beyond the limit, items are really lost.
  EXPECT_TRUE(GetCommaText(AsRead(SetCommaText(List(128, "x")))).empty());
  const List longer(1, std::string(3000, 'x'));
  EXPECT_NE(GetCommaText(AsRead(SetCommaText(longer))), longer);
}

}  // namespace
}  // namespace tarabuk
