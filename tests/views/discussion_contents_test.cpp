// The table of contents of a discussion: its entries from the reply blocks
// of the text, where each post begins, the entry of a shown line, and the
// dates of the replies from the attached posts.
#include "views/discussion_contents.h"

#include <gtest/gtest.h>

#include "store/post_fixture.h"
#include "util/reply_blocks.h"

namespace tarabuk::test {
namespace {

// The text as the reading pane shows it, line by line.
std::vector<std::string> shownLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\r' || text[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += text[i];
  }
  return lines;
}

// Every reply's entry points at its block, on the line of its upper rule.
void expectEntriesAtTheirBlocks(const std::string& text, const std::vector<ContentsEntry>& entries,
                                const std::string& name) {
  const std::vector<std::string> lines = shownLines(text);
  const std::string opening = "\r" + std::string(70, '_') + "\r";
  ASSERT_FALSE(entries.empty()) << name;
  EXPECT_EQ(entries[0].offset, 0u) << name;
  EXPECT_EQ(entries[0].line, 0) << name;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(text.substr(entries[i].offset, opening.size()), opening) << name << " entry " << i;
    ASSERT_LT(static_cast<std::size_t>(entries[i].line + 1), lines.size()) << name << " entry " << i;
    EXPECT_EQ(lines[entries[i].line], std::string(70, '_')) << name << " entry " << i;
    EXPECT_NE(lines[entries[i].line + 1].find(", e-mail:"), std::string::npos) << name << " entry " << i;
    EXPECT_GT(entries[i].line, entries[i - 1].line) << name << " entry " << i;
  }
}

TEST(DiscussionContents, OneEntryForTheQuestionAndOnePerReplyBlock) {
  const std::string rule(70, '_');
  const std::string question = "\r\n  \r\n Ako nastavím tlačiareň? \r\nĎakujem\r\n";
  const std::string eva = ReplyBlock("Eva", "eva@x.sk", "\r\nTakto:\r\n1. ...\r\n");
  const std::string empty = ReplyBlock("Peter", "", "");
  const std::string drawn = "Podpis\r" + rule + "\rnie je hlavička\r" + rule + "\r\r";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> entries;  // sender, address, first line
  } cases[] = {
      {"the question alone", question, {{"Q", "q@x", "Ako nastavím tlačiareň?"}}},
      {"an empty text", "", {{"Q", "q@x", ""}}},
      {"several replies", question + eva + ReplyBlock("Ján", "jan@x", "Nie.") + eva,
       {{"Q", "q@x", "Ako nastavím tlačiareň?"}, {"Eva", "eva@x.sk", "Takto:"}, {"Ján", "jan@x", "Nie."},
        {"Eva", "eva@x.sk", "Takto:"}}},
      {"a reply without text", question + empty + eva,
       {{"Q", "q@x", "Ako nastavím tlačiareň?"}, {"Peter", "", ""}, {"Eva", "eva@x.sk", "Takto:"}}},
      {"a reply without text last", question + empty, {{"Q", "q@x", "Ako nastavím tlačiareň?"}, {"Peter", "", ""}}},
      {"a question without text", empty + eva, {{"Q", "q@x", ""}, {"Peter", "", ""}, {"Eva", "eva@x.sk", "Takto:"}}},
      {"rules a post drew itself", question + drawn, {{"Q", "q@x", "Ako nastavím tlačiareň?"}}},
      {"a reply that draws rules", question + ReplyBlock("Eva", "e@x", drawn) + empty,
       {{"Q", "q@x", "Ako nastavím tlačiareň?"}, {"Eva", "e@x", "Podpis"}, {"Peter", "", ""}}},
      {"a header cut off", question + eva + "\r" + rule + "\rJán, e-mail:jan@x\r" + rule,
       {{"Q", "q@x", "Ako nastavím tlačiareň?"}, {"Eva", "eva@x.sk", "Takto:"}}},
      {"a header without its address mark", question + "\r" + rule + "\rJán jan@x\r" + rule + "\r\rtext",
       {{"Q", "q@x", "Ako nastavím tlačiareň?"}}},
      {"a header of two lines", question + "\r" + rule + "\rJán,\re-mail:jan@x\r" + rule + "\r\rtext",
       {{"Q", "q@x", "Ako nastavím tlačiareň?"}}},
      {"a sender holding the mark", question + ReplyBlock("A, e-mail:B", "c@x", "ok"),
       {{"Q", "q@x", "Ako nastavím tlačiareň?"}, {"A, e-mail:B", "c@x", "ok"}}},
      {"another program's text, LF only", "From: x\nSubject: y\n\n" + rule + "\nodpoveď\n",
       {{"Q", "q@x", "From: x"}}},
      {"a line too long for the list", std::string(300, 'a') + "\r\n", {{"Q", "q@x", std::string(200, 'a')}}},
  };
  const DiscussionQuestion asker{"Q", "q@x", Date::fromYmd(2024, 3, 1)};
  for (const auto& c : cases) {
    const std::string text = W(c.text);
    const auto entries = DiscussionContents(text, asker);
    ASSERT_EQ(entries.size(), c.entries.size()) << c.name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].sender, W(c.entries[i][0])) << c.name << " entry " << i;
      EXPECT_EQ(entries[i].address, W(c.entries[i][1])) << c.name << " entry " << i;
      EXPECT_EQ(entries[i].firstLine, W(c.entries[i][2])) << c.name << " entry " << i;
      EXPECT_EQ(entries[i].date.has_value(), i == 0) << c.name << " entry " << i;
    }
    EXPECT_EQ(static_cast<int>(entries.size()) - 1, CountReplyBlocks(text)) << c.name;
    expectEntriesAtTheirBlocks(text, entries, c.name);
  }
}

TEST(DiscussionContents, AThousandFiveHundredReplies) {
  std::string text = W("Otázka\r\nna dva riadky\r\n");
  for (int i = 0; i < 1500; ++i) {
    // Texts of CR LF, bare CR and bare LF lines, some empty, as imports and
    // other programs leave them.
    std::string reply = "Odpoveď " + std::to_string(i) + "\r\n> citát\r\n";
    if (i % 3 == 1) reply = "\n\rOdpoveď " + std::to_string(i) + "\rriadok\n";
    if (i % 7 == 3) reply = "";
    text += ReplyBlock("Autor " + std::to_string(i % 40), "a" + std::to_string(i) + "@x", W(reply));
  }
  const auto entries = DiscussionContents(text, {"Q", "q@x", std::nullopt});
  ASSERT_EQ(entries.size(), 1501u);
  EXPECT_EQ(entries[0].firstLine, W("Otázka"));
  for (int i = 0; i < 1500; ++i) {
    const ContentsEntry& e = entries[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(e.sender, "Autor " + std::to_string(i % 40));
    EXPECT_EQ(e.address, "a" + std::to_string(i) + "@x");
    EXPECT_EQ(e.firstLine, i % 7 == 3 ? "" : W("Odpoveď ") + std::to_string(i));
  }
  expectEntriesAtTheirBlocks(text, entries, "1500 replies");
  // Every shown line belongs to the entry whose block it lies in.
  EXPECT_EQ(ContentsEntryAtLine(entries, 0), 0);
  for (std::size_t i = 1; i < entries.size(); i += 97) {
    EXPECT_EQ(ContentsEntryAtLine(entries, entries[i].line), static_cast<int>(i));
    EXPECT_EQ(ContentsEntryAtLine(entries, entries[i].line - 1), static_cast<int>(i) - 1);
  }
}

TEST(DiscussionContents, TheEntryOfAShownLine) {
  std::vector<ContentsEntry> entries(3);
  entries[1].line = 5;
  entries[2].line = 9;
  const std::pair<int, int> cases[] = {{0, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {1000, 2}, {-1, 0}};
  for (const auto& [line, entry] : cases) EXPECT_EQ(ContentsEntryAtLine(entries, line), entry) << line;
  EXPECT_EQ(ContentsEntryAtLine({}, 3), -1);
}

class ReplyDatesTest : public PostTablesTest {};

TEST_F(ReplyDatesTest, EachBlockTakesTheEarliestAttachedReplyOfItsSender) {
  add(*unsorted, {"Eva", "*", "3.3.2024", "RE: Linux: tlač", ""});
  add(*unsorted, {"Eva", "*", "2.3.2024", "RE: tlač", ""});            // the form after the colon
  add(*unsorted, {"Eva", "eva@x", "1.3.2024", "RE: Linux: tlač", "x"});  // not attached
  add(*unsorted, {"Eva", "*", "1.3.2024", "RE: Iné", ""});             // another discussion's
  add(*unsorted, {"Eva", "*", "1.3.2024", "Linux: tlač", ""});         // the question itself
  add(*unsorted, {"Peter", "*", "12.3.2024", "RE: Linux: tlač", ""});  // eleven days after
  add(*unsorted, {"ján", "*", "11.3.2024", "re: LINUX: TLAČ", ""});    // letter case aside
  const std::string text = W("Otázka") + ReplyBlock("Eva", "eva@x", "a") + ReplyBlock("Peter", "p@x", "b") +
                           ReplyBlock("Eva", "eva@x", "c") + ReplyBlock(W("Ján"), "j@x", "d") +
                           ReplyBlock("Eva", "eva@x", "e");
  auto entries = DiscussionContents(text, {"Q", "q@x", Date::fromYmd(2024, 3, 1)});
  const int before = unsorted->recNo();
  DateReplies(entries, *unsorted, W("Linux: tlač"), Date::fromYmd(2024, 3, 1));
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].date, Date::fromYmd(2024, 3, 1));
  EXPECT_EQ(entries[1].date, Date::fromYmd(2024, 3, 2));
  EXPECT_EQ(entries[2].date, std::nullopt);
  EXPECT_EQ(entries[3].date, Date::fromYmd(2024, 3, 3));
  EXPECT_EQ(entries[4].date, Date::fromYmd(2024, 3, 11));
  EXPECT_EQ(entries[5].date, std::nullopt);  // Eva's attached replies are used up
  EXPECT_EQ(unsorted->recNo(), before);
  // Without a date the discussion has no window, and nothing is guessed.
  auto undated = DiscussionContents(text, {"Q", "q@x", std::nullopt});
  DateReplies(undated, *unsorted, W("Linux: tlač"), std::nullopt);
  for (const auto& e : undated) EXPECT_EQ(e.date, std::nullopt);
}

}  // namespace
}  // namespace tarabuk::test
