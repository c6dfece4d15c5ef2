// Search over both tables: the candidate filters, the containment tests of
// the walk, the result list of serial numbers.
#include <gtest/gtest.h>

#include "store/filter_terms.h"

#include "store/memo_reader.h"
#include "store/post_fixture.h"
#include "store/table.h"
#include "support/recording_ui.h"
#include "views/search.h"

namespace tarabuk::test {
namespace {

Date day(int y, int m, int d) { return *Date::fromYmd(y, m, d); }

class SearchTest : public PostTablesTest {
protected:
  int addDiscussion(const Post& p, const std::string& folder) {
    const int n = add(*sorted, p);
    sorted->edit();
    sorted->setFieldText("DISKUSIA", W(folder));
    sorted->post();
    return n;
  }
  // The records found, in record order; the filter stays for the test to read.
  std::vector<int> search(TableCursor& table, SearchTarget target, SearchQuery q) {
    q.sender = W(q.sender);
    q.subject = W(q.subject);
    q.text = W(q.text);
    q.folder = W(q.folder);
    const SearchResult r = RunSearch(table, target, q, prefixes, progress);
    if (r.found == 0) return {};
    EXPECT_TRUE(table.filtered());
    std::vector<int> records = selected(table);
    std::sort(records.begin(), records.end());
    EXPECT_EQ(static_cast<int>(records.size()), r.found);
    return records;
  }
  std::vector<std::string> prefixes = {"ODP:", "RE:"};
  RecordingProgress progress;
};

TEST_F(SearchTest, SenderSubjectAndTextByTheContainmentRule) {
  add(*unsorted, {"Ján Novák", "jan@post.sk", "1.3.2024", "Tlač faktúr", "Nejde mi ovládač tlačiarne."});  // 1
  add(*unsorted, {"Eva", "eva.novakova@x.sk", "2.3.2024", "Tlač z Wordu", "Kde nájdem nastavenie?"});  // 2
  add(*unsorted, {"Peter", "peter@x.sk", "3.3.2024", "Skener", "Ovládač skenera padá."});  // 3
  add(*unsorted, {"Novák", "*", "3.3.2024", "Tlač", ""});  // 4: attached, never found
  struct Case {
    const char *sender, *subject, *text;
    std::vector<int> found;
  } cases[] = {
      {"novák", "", "", {1}},   // letter case ignored
      {"novak", "", "", {2}},   // diacritics count: only the address of 2 holds it
      {"NOVAKOVA@", "", "", {2}},  // only in REPLY_TO
      {"", "tlač", "", {1, 2}},
      {"", "", "OVLÁDAČ", {1, 3}},
      {"", "tlač", "ovládač", {1}},  // both conditions together
      {"", "tlac", "", {}},
      {"peter", "", "ovládač", {3}},
  };
  for (const auto& c : cases) {
    SearchQuery q;
    q.sender = c.sender;
    q.subject = c.subject;
    q.text = c.text;
    q.kind = PostKind::All;
    EXPECT_EQ(search(*unsorted, SearchTarget::Posts, q), c.found) << c.sender << "|" << c.subject << "|" << c.text;
  }
}

TEST_F(SearchTest, DiscussionTextHoldsTheReplyBlocks) {
  const std::string rule(70, '_');
  const std::string text = "Ako nastavim sietovku?\r" + rule + "\rMarta Horváthová, e-mail:marta@uniba.sk\r" + rule +
                           "\r\rSkús ovládač z webu výrobcu.";
  addDiscussion({"Ivan", "ivan@x.sk", "5.5.2024", "Sieťovka", text}, "Siete");
  addDiscussion({"Jozef", "jozef@x.sk", "5.5.2024", "Zvuk", "Nejde zvuk."}, "Zvuk");
  for (const char* word : {"výrobcu", "HORVÁTHOVÁ", "marta@uniba", "sietovku"}) {
    SearchQuery q;
    q.text = word;
    EXPECT_EQ(search(*sorted, SearchTarget::Discussions, q), std::vector<int>{1}) << word;
  }
}

TEST_F(SearchTest, DiscussionsByFolderAndDates) {
  addDiscussion({"A", "a@x", "1.4.2024", "Linux a tlač", "x"}, "Linux");    // 1
  addDiscussion({"B", "b@x", "10.4.2024", "Linux tlač", "x"}, "Linux");     // 2
  addDiscussion({"C", "c@x", "30.4.2024", "Tlač v Linuxe", "x"}, "Linux");  // 3
  addDiscussion({"D", "d@x", "10.4.2024", "Tlač", "x"}, "Windows");         // 4
  addDiscussion({"E", "e@x", "1.5.2024", "Tlač", "x"}, "Linux");            // 5
  addDiscussion({"F", "f@x", "1.5.2024", "Tlač", "x"}, "Lin*");             // 6
  struct Case {
    const char* folder;
    std::optional<Date> first, last;
    std::vector<int> found;
  } cases[] = {
      {"Linux", day(2024, 4, 1), day(2024, 4, 30), {1, 2, 3}},  // both ends included
      {"", day(2024, 4, 10), day(2024, 4, 10), {2, 4}},
      {"Windows", std::nullopt, std::nullopt, {4}},
      {"", std::nullopt, std::nullopt, {1, 2, 3, 4, 5, 6}},
      {"Lin*", std::nullopt, std::nullopt, {6}},  // a name ending in "*" is no prefix
      {"Lin", std::nullopt, std::nullopt, {}},
      {"Linux", day(2024, 4, 30), day(2024, 4, 1), {}},  // a reversed range finds nothing
  };
  for (const auto& c : cases) {
    SearchQuery q;
    q.subject = "tlač";
    q.folder = c.folder;
    q.firstDate = c.first;
    q.lastDate = c.last;
    EXPECT_EQ(search(*sorted, SearchTarget::Discussions, q), c.found) << c.folder;
  }
}

TEST_F(SearchTest, ThePrefixListDecidesTheKind) {
  add(*unsorted, {"A", "a@x", "1.1.2024", "Otázka o tlači", "x"});  // 1
  add(*unsorted, {"B", "b@x", "1.1.2024", "Re: tlač", "x"});        // 2
  add(*unsorted, {"C", "c@x", "1.1.2024", "Odp: tlač", "x"});       // 3
  add(*unsorted, {"D", "d@x", "1.1.2024", "RE: tlač", "x"});        // 4
  add(*unsorted, {"E", "*", "1.1.2024", "tlač", ""});               // 5: attached
  struct Case {
    std::vector<std::string> prefixes;
    PostKind kind;
    std::vector<int> found;
  } cases[] = {
      {{"ODP:", "RE:"}, PostKind::Questions, {1}},
      {{"ODP:", "RE:"}, PostKind::Replies, {2, 3, 4}},
      {{"ODP:"}, PostKind::Questions, {1, 2, 4}},  // "RE: " makes no reply here
      {{"ODP:"}, PostKind::Replies, {3}},
      {{"ODP:"}, PostKind::All, {1, 2, 3, 4}},
      // no prefix: every unattached post is a question, no post a reply
      {{}, PostKind::Questions, {1, 2, 3, 4}},
      {{}, PostKind::Replies, {}},
      {{""}, PostKind::Replies, {}},
  };
  for (const auto& c : cases) {
    prefixes = c.prefixes;
    SearchQuery q;
    q.text = "x";
    q.kind = c.kind;
    EXPECT_EQ(search(*unsorted, SearchTarget::Posts, q), c.found) << c.prefixes.size() << int(c.kind);
  }
}

TEST_F(SearchTest, CandidateFilters) {
  const auto text = [](const std::optional<FilterTerm>& t) {
    return t ? t->text(ShortDateFormat()) : std::string("<none>");
  };
  SearchQuery q;
  EXPECT_EQ(text(DiscussionCandidateFilter(q)), "<none>");
  q.folder = W("Hry o'Neill a dlhý názov");  // cut to the folder field's 20 characters
  EXPECT_EQ(text(DiscussionCandidateFilter(q)), W("DISKUSIA='Hry o''Neill a dlhý n'"));
  q.firstDate = day(2024, 1, 2);
  q.lastDate = day(2024, 2, 3);
  EXPECT_EQ(text(DiscussionCandidateFilter(q)),
            W("DISKUSIA='Hry o''Neill a dlhý n' AND DATUM>='2.1.2024' AND DATUM<='3.2.2024'"));
  q.kind = PostKind::Questions;
  EXPECT_EQ(text(PostCandidateFilter(q, {"ODP:", "RE:"})),
            "not (VEC='ODP:*') AND not (VEC='RE:*') AND not (REPLY_TO='*') AND DATUM>='2.1.2024' AND "
            "DATUM<='3.2.2024'");
  q.firstDate.reset();
  q.kind = PostKind::Replies;
  EXPECT_EQ(text(PostCandidateFilter(q, {"ODP:", "RE:"})), "(VEC='ODP:*' OR VEC='RE:*') AND not (REPLY_TO='*')");
  EXPECT_EQ(text(PostCandidateFilter(q, {})), "<none>");
  q.kind = PostKind::All;
  EXPECT_EQ(text(PostCandidateFilter(q, {"RE:"})), "not (REPLY_TO='*')");
}

TEST_F(SearchTest, ResultListOfSerialNumbers) {
  EXPECT_EQ(SerialNumberFilter({10, 100}), "( EvCis=10 )OR ( EvCis=100 )");
  EXPECT_EQ(SerialNumberFilter({7.5}), "( EvCis=7.5 )");
  for (int i = 1; i <= 120; ++i)
    add(*unsorted, {"X", "x@x", "1.1.2024", "Vec", i == 10 || i == 100 ? "hľadané slovo" : "iné"});
  SearchQuery q;
  q.text = "HĽADANÉ";
  q.kind = PostKind::All;
  EXPECT_EQ(search(*unsorted, SearchTarget::Posts, q), (std::vector<int>{10, 100}));
  EXPECT_EQ(unsorted->filterText(), "(( EvCis=10 )OR ( EvCis=100 )) AND not (REPLY_TO='*')");
  // A found post made a discussion leaves the result as it is stored.
  unsorted->first();
  unsorted->edit();
  unsorted->setFieldText("REPLY_TO", "*");
  unsorted->post();
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{100}));
  // One step of the bar per walked record, after the caption: the records
  // that the text index leaves of the 120.
  const int walked = progress.repaints.front().overall.maximum;
  EXPECT_GE(walked, 2);
  EXPECT_LT(walked, 120);
  ASSERT_EQ(progress.repaints.size(), static_cast<std::size_t>(walked) + 1);
  EXPECT_EQ(progress.repaints.front().caption, "Hľadajú sa príspevky...");
  EXPECT_EQ(progress.repaints.back().overall.position, walked);
}

TEST_F(SearchTest, NothingFoundLeavesTheCandidatesAndStoresNothing) {
  add(*sorted, {"A", "a@x", "1.1.2024", "Vec", "text"});
  sorted->setFilterText("Od='nikto'");
  sorted->setFiltered(true);
  SearchQuery q;
  q.text = "nič";
  const SearchResult r = RunSearch(*sorted, SearchTarget::Discussions, q, prefixes, progress);
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(r.candidates, 1);  // the whole table, whatever it showed before
  EXPECT_EQ(sorted->state(), TableCursor::State::Browse);
  EXPECT_EQ(NothingFoundText(SearchTarget::Discussions), W("Žiadne diskusie neboli nájdené."));
}

TEST_F(PostTablesTest, MemoReaderGivesWhatTheTableReads) {
  // Texts that cross the reader's window, an empty one and a long one.
  std::vector<std::string> texts;
  for (int i = 0; i < 700; ++i) texts.push_back(std::string(1500 + i * 3, static_cast<char>('a' + i % 26)));
  texts[5].clear();
  texts[300] = std::string(1 << 21, 'z');
  for (const auto& t : texts) add(*unsorted, {"X", "x@x", "1.1.2024", "Vec", t});
  Table& table = *unsorted->table();
  MemoReader reader(table, table.fieldIndex("SPRAVA"));
  for (std::uint32_t row : {0u, 1u, 5u, 299u, 300u, 301u, 699u, 2u, 300u, 0u})
    EXPECT_EQ(reader.text(row), table.memo(row, table.fieldIndex("SPRAVA"))) << row;
}

}  // namespace
}  // namespace tarabuk::test
