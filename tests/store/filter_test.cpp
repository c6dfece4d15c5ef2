// What each filter text selects, over one small unsorted table.
#include <gtest/gtest.h>

#include "store/filter.h"
#include "store/filter_terms.h"
#include "store/post_fixture.h"
#include "store/store_error.h"
#include "util/date.h"
#include "util/text.h"

namespace tarabuk::test {
namespace {

class FilterTest : public PostTablesTest {
protected:
  void SetUp() override {
    PostTablesTest::SetUp();
    const std::vector<Post> posts = {
        {"Ján Novák", "jan@novak.sk", "12.1.2003", "RE: Otázka", "a"},        // 1
        {"eva", "eva@x.sk", "13.1.2003", "re: otázka", "b"},                  // 2
        {"Peter", "*", "14.1.2003", "RE:Otázka", "c"},                        // 3
        {"O\"Brien", "*abc", "1.2.2003", "Hry na PC", "d"},                   // 4
        {"Čestmír", "", "", "Hrady a zámky", "e"},                            // 5
        {"ČESTMÍR", "c@x.cz", "31.12.2002", "hry", ""},                       // 6
        {"cestmir", "c@x.cz", "12.1.2003", "Tlač faktúr", "f"},               // 7
    };
    for (const auto& p : posts) add(*unsorted, p);
    unsorted->setFiltered(true);
  }
  std::vector<int> select(const std::string& utf8Filter) {
    unsorted->setFilterText(W(utf8Filter));
    return selected(*unsorted);
  }
};

struct Case {
  const char* filter;
  std::vector<int> records;
};

TEST_F(FilterTest, SelectsWhatTheTextSays) {
  const std::vector<Case> cases = {
      // prefix comparison and the blank after "RE:"
      {"VEC='RE: *'", {1, 2}},
      {"VEC<>'RE: *'", {3, 4, 5, 6, 7}},
      {"vec='re: *'", {1, 2}},
      // a lone "*" is an ordinary constant
      {"REPLY_TO='*'", {3}},
      {"not (REPLY_TO='*')", {1, 2, 4, 5, 6, 7}},
      {"NOT REPLY_TO='*'", {1, 2, 4, 5, 6, 7}},
      // a constant from data ending in "*" is a prefix
      {"Vec='Hry*'", {4, 6}},
      {"Vec='Hry'", {6}},
      // letter case ignored the UpperCaseCE way: Slovak capitals, diacritics kept
      {"OD='čestmír'", {5, 6}},
      {"Od='CESTMIR'", {7}},
      // empty constant equals a blank field
      {"REPLY_TO=''", {5}},
      {"Datum=''", {5}},
      // dates in the short date format, by calendar day
      {"DATUM='12.1.2003'", {1, 7}},
      {"Datum='12.01.2003'", {1, 7}},
      {"Datum>='12.1.2003' AND Datum<='14.1.2003'", {1, 2, 3, 7}},
      {"DATUM='12.1.2003' OR DATUM='13.1.2003' OR DATUM='14.1.2003'", {1, 2, 3, 7}},
      // numbers
      {"EvCis=4", {4}},
      {"( EvCis=2 )OR ( EvCis=6 )", {2, 6}},
      {"( EvCis=10 )", {}},
      // a result list of many serial numbers, alone and mixed with other terms
      {"( EvCis=7 )OR ( EvCis=2 )OR ( EvCis=6 )OR ( EvCis=99 )", {2, 6, 7}},
      {"( EvCis=2 )OR ( Od='eva' )OR ( EvCis=7 )", {2, 7}},
      {"not (( EvCis=1 )OR ( EvCis=2 )OR ( EvCis=3 ))", {4, 5, 6, 7}},
      // the importers' duplicate test, with a double quote in the name
      {"OD='O\"Brien' AND DATUM='1.2.2003' AND VEC='hry na pc'", {4}},
      // precedence: not, then AND, then OR; parentheses group
      {"Od='eva' OR Od='Peter' AND Vec='x'", {2}},
      {"(Od='eva' OR Od='Peter') AND Vec='RE:*'", {2, 3}},
      {"(VEC<>'RE: *') AND not (REPLY_TO='*')", {4, 5, 6, 7}},
      {"(VEC='RE: *') AND not (REPLY_TO='*')", {1, 2}},
      {"( (Vec='RE: Otázka') OR (Vec='RE: tlač') ) AND Datum>='12.1.2003' AND Datum<='22.1.2003' "
       "AND not (REPLY_TO='*')",
       {1, 2}},
      // two apostrophes stand for one
      {"OD='O''Brien'", {}},
      // blank filter selects everything
      {"   ", {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(select(c.filter), c.records) << c.filter;
}

TEST_F(FilterTest, InvalidTextIsRefusedAndThePreviousFilterStays) {
  select("VEC='RE: *'");
  const char* invalid[] = {
      "VEC=",          "VEC='open",      "NOSUCH='x'",    "VEC='a' AND",  "(VEC='a'",
      "VEC='a')",      "DATUM='32.1.2003'", "EVCIS='x'",  "VEC=5",        "VEC~'a'",
      "Oblubene=True", "( () ) AND not (REPLY_TO='*')",   "SPRAVA='a'",
  };
  for (const char* text : invalid) {
    EXPECT_THROW(unsorted->setFilterText(text), StoreError) << text;
    EXPECT_EQ(unsorted->filterText(), "VEC='RE: *'");
    EXPECT_EQ(unsorted->recordCount(), 2) << text;
  }
}

// A filter composed as an object selects what the text it gives selects,
// its texts compared whole (a "*" in them is a character) and its days as
// days, whatever the user's date format; a field it does not know is refused.
TEST_F(FilterTest, ComposedFiltersSelectWhatTheirTextSays) {
  const Date d12 = *Date::fromYmd(2003, 1, 12), d13 = *Date::fromYmd(2003, 1, 13), d14 = *Date::fromYmd(2003, 1, 14);
  struct Composed {
    FilterTerm term;
    std::vector<int> records;
  };
  const std::vector<Composed> cases = {
      {FilterTerm::TextIs("VEC", W("hry")), {6}},
      {FilterTerm::TextIs("VEC", "Hry*"), {}},
      {FilterTerm::TextBegins("VEC", "Hry"), {4, 6}},
      {FilterTerm::TextIs("OD", "O\"Brien"), {4}},
      {FilterTerm::Any({FilterTerm::DayIs("DATUM", d12), FilterTerm::DayIs("DATUM", d13)}), {1, 2, 7}},
      {FilterTerm::All({FilterTerm::DayFrom("DATUM", d13), FilterTerm::DayUntil("DATUM", d14)}), {2, 3}},
      {FilterTerm::All({FilterTerm::Not(FilterTerm::TextIs("REPLY_TO", "*")),
                        FilterTerm::Any({FilterTerm::TextBegins("VEC", "RE: "), FilterTerm::NumberIs("EVCIS", 6)})}),
       {1, 2, 6}},
      {FilterTerm::Any({}), {}},
  };
  for (const Composed& c : cases) {
    const std::string text = c.term.text(ShortDateFormat());
    unsorted->setFilter(c.term);
    EXPECT_EQ(selected(*unsorted), c.records) << text;
    EXPECT_EQ(unsorted->filterText(), text);
    if (c.term.kind() != FilterTerm::Kind::Any || !c.term.parts().empty()) {
      unsorted->setFilterText(text);
      if (text.find('*') == std::string::npos || c.term.kind() != FilterTerm::Kind::TextIs)
        EXPECT_EQ(selected(*unsorted), c.records) << text;
    }
  }
  // The days do not go through the date format.
  DateFormat other("yyyy-MM-dd");
  EXPECT_EQ(FilterTerm::DayIs("DATUM", d12).text(other), "DATUM='2003-01-12'");
  const Filter built = FilterTerm::DayIs("Datum", d12).build(unsorted->fields());
  unsorted->setFilter(built, "");
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{1, 7}));
  EXPECT_THROW(FilterTerm::TextIs("NOSUCH", "x").build(unsorted->fields()), StoreError);
  EXPECT_THROW(FilterTerm::DayIs("VEC", d12).build(unsorted->fields()), StoreError);
}

// A filter made from its terms selects what its text selects, with the
// text's rules for letter case, prefixes, trailing blanks and dates.
TEST_F(FilterTest, EqualitiesMadeWithoutTextSelectWhatTheirTextSelects) {
  struct Terms {
    const char* od;
    const char* datum;
    const char* vec;
  };
  const std::vector<Terms> cases = {
      {"O\"Brien", "1.2.2003", "hry na pc"}, {"cestmir", "12.01.2003", "TLAČ FAKTÚR  "},
      {"čestmír", "", "Hrady a zámky"},      {"ČESTMÍR", "31.12.2002", "Hry*"},
      {"eva", "13.1.2003", "RE: *"},         {"nikto", "13.1.2003", "re: otázka"},
  };
  for (const Terms& t : cases) {
    const std::string od = W(t.od), vec = W(t.vec);
    const std::string text = "OD='" + od + "' AND DATUM='" + t.datum + "' AND VEC='" + vec + "'";
    unsorted->setFilterText(text);
    const std::vector<int> fromText = selected(*unsorted);
    EXPECT_FALSE(fromText.empty() && t.od != std::string("nikto")) << text;
    unsorted->setFilter(
        Filter::AllEqual({{"od", od}, {"Datum", t.datum}, {"VEC", vec}}, unsorted->fields(), ShortDateFormat()), text);
    EXPECT_EQ(selected(*unsorted), fromText) << text;
    EXPECT_EQ(unsorted->filterText(), text);
  }
  for (const Filter::Equality bad : {Filter::Equality{"NOSUCH", "x"}, Filter::Equality{"DATUM", "32.1.2003"},
                                     Filter::Equality{"SPRAVA", "a"}, Filter::Equality{"EVCIS", "1"}})
    EXPECT_THROW(Filter::AllEqual({bad}, unsorted->fields(), ShortDateFormat()), StoreError) << bad.field;
}

// A filter the program composes around a stored text compares every
// constant as the whole text, "*" at its end included, and the lookups
// still answer its equalities; the same text as the language reads it
// takes the "*" as a prefix.
TEST_F(FilterTest, ExactConstantsCompareTheWholeText) {
  add(*unsorted, {"Hry*", "hry*@x.sk", "1.2.2003", "Hry*", "g"});  // 8
  struct ExactCase {
    const char* filter;
    std::vector<int> exact, language;
  };
  const std::vector<ExactCase> cases = {
      {"Vec='Hry*'", {8}, {4, 6, 8}},
      {"Vec<>'hry*'", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 5, 7}},
      {"VEC='RE: *'", {}, {1, 2}},
      {"Od='hry*' OR Reply_To='HRY*@X.SK'", {8}, {8}},
      {"Od='eva' OR Vec='Hry*' AND Datum='1.2.2003'", {2, 8}, {2, 4, 8}},
      {"REPLY_TO='*'", {3}, {3}},  // a lone "*" is the same in both
  };
  for (const auto& c : cases) {
    const std::string text = W(c.filter);
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(select(c.filter), c.language);
    unsorted->setFilter(Filter::Parse(text, unsorted->fields(), ShortDateFormat(), Filter::Constants::Exact), text);
    EXPECT_EQ(selected(*unsorted), c.exact);
    EXPECT_EQ(unsorted->filterText(), text);
  }
  // The equalities of whole texts come from the lookups.
  const auto exact = [&](const char* text) {
    return Filter::Parse(text, unsorted->fields(), ShortDateFormat(), Filter::Constants::Exact);
  };
  EXPECT_EQ(exact("Vec='Hry*'").candidates(*unsorted->table()), (std::vector<std::uint32_t>{7}));
  EXPECT_TRUE(exact("Vec='Hry*'").wholeTextEquality());
  EXPECT_EQ(exact("Od='hry*' OR Reply_To='hry*@x.sk'").candidates(*unsorted->table()), (std::vector<std::uint32_t>{7}));
  // The duplicate test's form reads its constants by the same rule.
  unsorted->setFilter(Filter::AllEqual({{"OD", "Hry*"}, {"DATUM", "1.2.2003"}, {"VEC", "hry*"}}, unsorted->fields(),
                                       ShortDateFormat(), Filter::Constants::Exact),
                      "");
  EXPECT_EQ(selected(*unsorted), std::vector<int>{8});
  // What the language refuses, the exact reading refuses too.
  EXPECT_THROW(exact("VEC='Hry*"), StoreError);
}

TEST_F(FilterTest, ErrorNamesTheProblem) {
  try {
    unsorted->setFilterText("NOSUCH='x'");
    FAIL();
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("NOSUCH"), std::string::npos) << e.what();
  }
}

// Deep nesting is refused with a reason before it can exhaust the stack;
// the depth any view or search builds is far below the limit.
TEST_F(FilterTest, NestingIsBoundedWithAClearError) {
  auto nested = [](const std::string& open, int depth, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "VEC='hry'";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  EXPECT_EQ(select(nested("(", 150, ")")), std::vector<int>{6});
  EXPECT_EQ(select(nested("not (not (", 45, "))")), std::vector<int>{6});
  for (const std::string& deep : {nested("(", 25000, ")"), nested("not ", 25000, ""),
                                  nested("(VEC='a' OR not (", 12500, "))")}) {
    try {
      unsorted->setFilterText(deep);
      ADD_FAILURE() << "accepted";
    } catch (const StoreError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(W("vnorený")), std::string::npos) << what.substr(0, 300);
      EXPECT_LT(what.size(), 400u);
    }
    EXPECT_EQ(selected(*unsorted), std::vector<int>{6});
  }
}

TEST_F(FilterTest, SearchCompositionsWithReplyPrefixes) {
  const std::vector<Case> cases = {
      {"( (Vec<>'RE:*' AND Vec<>'ODP:*') ) AND not (REPLY_TO='*')", {4, 5, 6, 7}},
      {"( (Vec='RE:*' OR Vec='ODP:*') ) AND not (REPLY_TO='*')", {1, 2}},
      {"( not (REPLY_TO='*')) AND (Datum>='1.1.2003' AND Datum<='31.1.2003')", {1, 2, 7}},
      {"Datum>='1.2.2003' AND Datum<='31.1.2003'", {}},
      {"Vec='Hry*' AND Vec<>'Hry n*'", {6}},
  };
  for (const auto& c : cases) EXPECT_EQ(select(c.filter), c.records) << c.filter;
}

// Equalities are answered from lookups whose lists are cut down to the rows
// every part holds; the answer must be what testing each record gives, for
// lists short and long, letter case and edits that change a key.
TEST_F(PostTablesTest, EqualitiesFromLookupsSelectWhatTestingEveryRecordSelects) {
  const char* const names[] = {"Ján", "JÁN", "eva"};
  std::uint32_t seed = 7;
  auto rnd = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int i = 0; i < 300; ++i) {
    const std::string vec = (rnd(2) ? "RE: Vec " : "vec ") + std::to_string(rnd(30));
    add(*unsorted, {names[rnd(3)], "a@b.sk", std::to_string(1 + rnd(20)) + ".3.2004", vec, "t"});
  }
  unsorted->setFiltered(true);
  for (int i = 0; i < 40; ++i) {  // a few keys change after the lookups exist
    unsorted->setFilterText("EVCIS=" + std::to_string(1 + rnd(300)));
    unsorted->edit();
    unsorted->setFieldText("OD", W(names[rnd(3)]));
    unsorted->setFieldDateText("DATUM", std::to_string(1 + rnd(20)) + ".3.2004");
    unsorted->post();
  }
  auto compare = [&](const std::string& od, const std::string& datum, const std::string& vec) {
    const std::string quoted = FilterQuote(od);
    unsorted->setFilterText("OD='" + quoted + "' AND DATUM='" + datum + "' AND VEC='" + vec + "'");
    const auto fromLookups = selected(*unsorted);
    unsorted->setFilterText("not (OD<>'" + quoted + "') AND not (DATUM<>'" + datum + "') AND not (VEC<>'" + vec +
                            "')");
    EXPECT_EQ(fromLookups, selected(*unsorted)) << od << " " << datum << " " << vec;
    return fromLookups.size();
  };
  // The values of every seventh record, upper-cased, then values that
  // match nothing.
  for (int recno = 1; recno <= 300; recno += 7) {
    unsorted->setFilterText("EVCIS=" + std::to_string(recno));
    const std::string od = UpperCaseCE(unsorted->fieldText("OD")), datum = unsorted->fieldDateText("DATUM"),
                      vec = UpperCaseCE(unsorted->fieldText("VEC"));
    EXPECT_GE(compare(od, datum, vec), 1u) << recno;
  }
  EXPECT_EQ(compare(W("ján"), "30.3.2004", "vec 3"), 0u);
  EXPECT_EQ(compare("Peter", "3.3.2004", "vec 3"), 0u);
}

TEST_F(PostTablesTest, SortedTableViews) {
  const std::vector<Post> posts = {
      {"Ja Sám", "iny@x.sk", "20.12.2026", "a", ""},   // 1
      {"Iný", "ja@moj.sk", "21.12.2026", "b", ""},     // 2
      {"Tretí", "t@x.sk", "22.12.2026", "c", ""},      // 3
      {"Ja Sám", "ja@moj.sk", "1.1.2026", "d", ""},    // 4
  };
  for (const auto& p : posts) add(*sorted, p);
  sorted->setFiltered(true);
  sorted->setIndexName("DATUM");
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"Od='ja sám' OR Reply_To='ja@moj.sk'", {4, 1, 2}},
      {"Datum='22.12.2026'", {3}},
      {"DATUM='22.12.2026' OR DATUM='21.12.2026' OR DATUM='20.12.2026' OR DATUM='19.12.2026'", {1, 2, 3}},
      {"Oblubene=True AND (Od='ja sám' OR Reply_To='ja@moj.sk')", {}},
  };
  for (const auto& [filter, records] : cases) {
    sorted->setFilterText(W(filter));
    EXPECT_EQ(selected(*sorted), records) << filter;
  }
}

TEST_F(PostTablesTest, FavouritesAndFolderPrefix) {
  for (const auto* folder : {"Hry", "Hry na PC", "Linux", "hry"}) {
    sorted->insert();
    sorted->setFieldText("DISKUSIA", folder);
    sorted->setFieldText("VEC", "x");
    sorted->post();
  }
  sorted->moveTo(1);
  sorted->edit();
  sorted->setFieldBool("OBLUBENE", true);
  sorted->post();
  sorted->moveTo(2);
  sorted->edit();
  sorted->setFieldBool("OBLUBENE", false);
  sorted->post();
  sorted->setFiltered(true);
  sorted->setFilterText("Oblubene=True");
  EXPECT_EQ(selected(*sorted), (std::vector<int>{2}));
  sorted->setFilterText("oblubene=true AND (Diskusia='Hry*')");
  EXPECT_EQ(selected(*sorted), (std::vector<int>{2}));
  sorted->setFilterText("Diskusia='Hry*'");
  EXPECT_EQ(selected(*sorted), (std::vector<int>{1, 2, 4}));
  sorted->setFilterText("Diskusia='Hry'");
  EXPECT_EQ(selected(*sorted), (std::vector<int>{1, 4}));
}

}  // namespace
}  // namespace tarabuk::test
