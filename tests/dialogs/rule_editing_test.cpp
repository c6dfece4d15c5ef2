#include "dialogs/rule_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "support/file_size_limit.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

using List = std::vector<std::string>;

struct Fixture {
  test::TempDir dir;
  test::RecordingMessages messages;
  SettingsModel model{dir / "Tarabuk.ini", dir.path()};
  RuleListEditor rules{model, messages};

  IniFile& file() { return model.settingsFile(); }
  std::string key(const std::string& k) { return file().readString(W("Pravidlá"), k, "<none>"); }
  // Rules A, B and C with details of their own, as a reload gives them.
  void abc() {
    for (const char* name : {"A", "B", "C"}) {
      const std::string n(name);
      rules.addRule({n, {{n + "-nadpis"}, {n + "-telo", n + " x"}, "Priečinok " + n}});
    }
    model.rules[1].enabled = false;
    model.save();
  }
  RuleDetails details(int n) { return ReadRuleDetails(file(), n); }
  RuleDetails detailsOf(const std::string& n) { return {{n + "-nadpis"}, {n + " x", n + "-telo"}, "Priečinok " + n}; }
  List names() {
    List out;
    for (const auto& r : model.rules) out.push_back(r.name);
    return out;
  }
};

TEST(RuleEditingTest, ANewRuleIsOfferedItsNumberAndWrittenAtOnce) {
  Fixture f;
  EXPECT_EQ(f.rules.newDraft().name, W("Nové pravidlo č. 1"));
  f.rules.addRule({"  ", {{"c", "a", "b"}, {}, ""}});
  ASSERT_EQ(f.model.rules.size(), 1u);
  EXPECT_EQ(f.model.rules[0], (SortingRule{W("Nové pravidlo č. 1"), true}));
  // The details are in the file at once, the keywords in their list order;
  // the count comes only with the save.
  EXPECT_EQ(f.key("Nadpis 1"), "c\",\"a\",\"b");  // as the file reads it, outer quotes dropped
  EXPECT_EQ(f.key("Telo 1"), "");
  EXPECT_EQ(f.key("TreeView 1"), "");
  EXPECT_EQ(f.key(W("Počet")), "<none>");
  EXPECT_EQ(f.rules.newDraft().name, W("Nové pravidlo č. 2"));
  // Read back, keyword lists come sorted.
  EXPECT_EQ(f.rules.draft(0).details.subjectKeywords, (List{"a", "b", "c"}));
}

TEST(RuleEditingTest, DetailsKeepEdgeBlanksAndFolders) {
  Fixture f;
  const RuleDetails d{{" okno ", "Linux"}, {"a,b"}, " Siete "};
  WriteRuleDetails(f.file(), 4, d);
  EXPECT_EQ(ReadRuleDetails(f.file(), 4), d);
  SwapRuleDetails(f.file(), 4, 5);
  EXPECT_EQ(ReadRuleDetails(f.file(), 5), d);
  EXPECT_EQ(ReadRuleDetails(f.file(), 4), RuleDetails{});  // what was missing is now empty
}

TEST(RuleEditingTest, EditingKeepsTheFlagAndABlankNameTakesTheStoredOne) {
  Fixture f;
  f.abc();
  f.rules.updateRule(1, {"B2", {{W("nové")}, {}, "Linux"}});
  EXPECT_EQ(f.model.rules[1], (SortingRule{"B2", false}));
  EXPECT_EQ(f.details(2), (RuleDetails{{W("nové")}, {}, "Linux"}));
  f.rules.updateRule(1, {" \t", {}});
  EXPECT_EQ(f.model.rules[1].name, "B");  // the name number 2 had at the last save
  // A rule added since the save has no stored name.
  f.rules.addRule({"D", {}});
  f.rules.updateRule(3, {"", {}});
  EXPECT_EQ(f.model.rules[3].name, "");
}

TEST(RuleEditingTest, DeletingMovesTheFollowingDetailsDown) {
  Fixture f;
  f.abc();
  f.messages.answers = {false};
  EXPECT_FALSE(f.rules.deleteRule(1));
  EXPECT_EQ(f.names(), (List{"A", "B", "C"}));
  EXPECT_TRUE(f.rules.deleteRule(1));
  EXPECT_EQ(f.messages.shown, (List{"Otázka: Odstrániť pravidlo?", "Otázka: Odstrániť pravidlo?"}));
  EXPECT_EQ(f.names(), (List{"A", "C"}));
  EXPECT_EQ(f.details(1), f.detailsOf("A"));
  EXPECT_EQ(f.details(2), f.detailsOf("C"));
  EXPECT_EQ(f.details(3), f.detailsOf("B"));  // above the count, where nothing reads it
  f.model.save();
  EXPECT_EQ(f.key(W("Počet")), "2");
  EXPECT_EQ(f.key("2"), "C");
  EXPECT_EQ(f.key("Checked 2"), "1");

  // The last rule moves nothing.
  EXPECT_TRUE(f.rules.deleteRule(1));
  EXPECT_EQ(f.details(2), f.detailsOf("C"));
  EXPECT_EQ(f.details(3), f.detailsOf("B"));
}

TEST(RuleEditingTest, MovingCarriesNamesFlagsAndDetails) {
  Fixture f;
  f.abc();
  EXPECT_FALSE(f.rules.moveUp(0));
  EXPECT_FALSE(f.rules.moveDown(2));
  EXPECT_TRUE(f.rules.moveDown(0));  // B, A, C
  EXPECT_EQ(f.names(), (List{"B", "A", "C"}));
  EXPECT_FALSE(f.model.rules[0].enabled);
  EXPECT_TRUE(f.model.rules[1].enabled);
  EXPECT_EQ(f.details(1), f.detailsOf("B"));
  EXPECT_EQ(f.details(2), f.detailsOf("A"));
  EXPECT_TRUE(f.rules.moveUp(2));  // B, C, A
  EXPECT_EQ(f.names(), (List{"B", "C", "A"}));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(f.details(n), f.detailsOf(f.model.rules[n - 1].name)) << n;
}

TEST(RuleEditingTest, ARefusedWriteLeavesNamesWithTheirDetails) {
  Fixture f;
  f.abc();
  {
    test::FileSizeLimit full(16);  // the settings file cannot be written again
    EXPECT_THROW(f.rules.deleteRule(0), IniFileError);
    EXPECT_THROW(f.rules.moveDown(0), IniFileError);
    EXPECT_THROW(f.rules.addRule({"D", {{"d"}, {}, ""}}), IniFileError);
  }
  EXPECT_EQ(f.names(), (List{"A", "B", "C"}));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(f.details(n), f.detailsOf(f.model.rules[n - 1].name)) << n;
}

TEST(RuleEditingTest, KeywordsAndListsThatCannotBeStored) {
  EXPECT_EQ(KeywordFromInput("\"Linux\" "), "Linux ");
  EXPECT_EQ(KeywordFromInput(" a\"\"b "), " ab ");

  EXPECT_EQ(KeywordListsProblem({"a", " b "}, {}), std::nullopt);
  const List many(128, "x");
  const List long1{std::string(2100, 'y')};
  const struct {
    List subject, body;
    const char* starts;
  } cases[] = {
      {many, {}, "Zoznam \"Nadpis obsahuje:\" je príliš dlhý: má 128 slov, uložiť sa ich dá najviac 127."},
      {{}, long1, "Zoznam \"Telo otázky obsahuje:\" je príliš dlhý: uložený by mal 2102 znakov"},
      {{"a", ""}, {}, "V zozname \"Nadpis obsahuje:\" je prázdne slovo"},
      {{}, {"x\"y"}, "Slovo \"x\"y\" zo zoznamu \"Telo otázky obsahuje:\" sa nedá uložiť."},
  };
  for (const auto& c : cases) {
    const auto problem = KeywordListsProblem(c.subject, c.body);
    ASSERT_TRUE(problem) << c.starts;
    EXPECT_EQ(cp1250ToUtf8(*problem).rfind(c.starts, 0), 0u) << cp1250ToUtf8(*problem);
  }
  EXPECT_EQ(KeywordListsProblem(List(127, "x"), {}), std::nullopt);
}

}  // namespace
}  // namespace tarabuk
