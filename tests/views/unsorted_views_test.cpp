// The three views of the unsorted table stay right while records change:
// by this program's marks, edits and appends, also with writes held, and by
// another program's, each seen by both programs at their next view.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "store/post_fixture.h"
#include "store/table.h"
#include "store/write_hold.h"
#include "util/text.h"
#include "views/view_filters.h"

namespace tarabuk::test {
namespace {

// What a view selects, found by reading every record of a table opened anew.
std::vector<int> expectedView(TableCursor& fresh, UnsortedView view) {
  std::vector<int> out;
  for (fresh.first(); !fresh.eof(); fresh.next()) {
    std::string head = fresh.fieldText("VEC").substr(0, 4);
    head.resize(4, ' ');  // a short subject is padded as the record holds it
    const bool reply = UpperCaseCE(head) == "RE: ";
    if (fresh.fieldText("REPLY_TO") == "*") continue;
    if ((view == UnsortedView::Questions && reply) || (view == UnsortedView::Replies && !reply)) continue;
    out.push_back(fresh.recNo());
  }
  return out;
}

std::vector<int> shownView(TableCursor& c, UnsortedView view, const char* index) {
  c.setIndexName(index);
  ApplyUnsortedView(c, view);
  std::vector<int> out;
  for (c.first(); !c.eof(); c.next()) out.push_back(c.recNo());
  std::sort(out.begin(), out.end());
  return out;
}

void editRecord(TableCursor& c, int recNo, const char* field, const std::string& value) {
  c.setFilterText("EVCIS=" + std::to_string(recNo));
  c.setFiltered(true);
  ASSERT_EQ(c.recordCount(), 1);
  c.edit();
  c.setFieldText(field, W(value));
  c.post();
}

class UnsortedViewsTest : public PostTablesTest {
protected:
  // Both programs' views against the records as the file holds them.
  void expectViewsRight(const std::string& after) {
    TableCursor fresh(UnsortedTableDef());
    openAsOther(fresh, kUnsortedTableName);
    for (TableCursor* c : {unsorted.get(), &other})
      for (const auto view : {UnsortedView::All, UnsortedView::Questions, UnsortedView::Replies})
        for (const char* index : {"", "VEC"})
          EXPECT_EQ(shownView(*c, view, index), expectedView(fresh, view))
              << after << ": " << (c == &other ? "the other program" : "this program") << ", view "
              << static_cast<int>(view) << ", index '" << index << "'";
  }

  TableCursor other{UnsortedTableDef()};
};

TEST_F(UnsortedViewsTest, ViewsFollowEveryWriteOfEitherProgram) {
  // Subjects on both sides of the prefix, more rows than a word of bits.
  const std::vector<std::string> subjects = {"RE: tlač", "re: ovládač", "Re:bez medzery", "RE:", "RE", "Otázka",
                                             "REŽIM", " RE: s medzerou"};
  const std::vector<std::string> replyTo = {"", "a@b.sk", "*"};
  for (int i = 0; i < 150; ++i)
    add(*unsorted, {"od", replyTo[i % 3], "1.2.2003", subjects[i % subjects.size()] + " " + std::to_string(i), ""});
  openAsOther(other, kUnsortedTableName);
  expectViewsRight("start");

  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"this program marks a question attached, then appends",
       [&] {
         editRecord(*unsorted, 5, "REPLY_TO", "*");
         add(*unsorted, {"od", "", "2.2.2003", "otázka", ""});
       }},
      {"this program unmarks a post", [&] { editRecord(*unsorted, 3, "REPLY_TO", "x@y.sk"); }},
      {"this program makes a question a reply", [&] { editRecord(*unsorted, 7, "VEC", "RE: Otázka 6"); }},
      {"this program makes a reply a question", [&] { editRecord(*unsorted, 1, "VEC", "tlač"); }},
      {"this program appends",
       [&] {
         add(*unsorted, {"od", "", "2.2.2003", "RE: nová", ""});
         add(*unsorted, {"od", "", "2.2.2003", "nová", ""});
       }},
      {"the other program marks a post attached", [&] { editRecord(other, 8, "REPLY_TO", "*"); }},
      {"the other program makes a question a reply", [&] { editRecord(other, 11, "VEC", "Re: Otázka"); }},
      {"the other program appends", [&] { add(other, {"od", "", "3.2.2003", "RE: iná", ""}); }},
      {"the other program edits while this program edits another record",
       [&] {
         unsorted->setFilterText("EVCIS=13");
         unsorted->edit();
         unsorted->setFieldText("OD", "niekto");
         editRecord(other, 10, "VEC", "zmena");
         unsorted->post();
       }},
      {"this program edits and appends while holding its writes",
       [&] {
         WriteHold hold{unsorted.get()};
         editRecord(*unsorted, 14, "VEC", "RE: držané");
         editRecord(*unsorted, 17, "REPLY_TO", "*");
         add(*unsorted, {"od", "*", "4.2.2003", "pripojený", ""});
       }},
  };
  for (const auto& [what, step] : steps) {
    step();
    expectViewsRight(what);
  }
}

// More text comparisons than the table keeps: those left over read the
// texts, and the result stays right after an edit.
TEST_F(UnsortedViewsTest, AFilterWithMoreTextTestsThanTheTableKeeps) {
  for (int i = 0; i < 20; ++i) add(*unsorted, {"od " + std::to_string(i), "", "1.2.2003", "vec", ""});
  std::string filter;
  for (std::size_t i = 0; i < Table::kCachedTests + 3; ++i)
    filter += (i ? " AND " : "") + std::string("OD<>'od ") + std::to_string(i) + "'";
  auto selected = [&] {
    unsorted->setFilterText(filter);
    unsorted->setFiltered(true);
    return unsorted->recordCount();
  };
  EXPECT_EQ(selected(), 20 - static_cast<int>(Table::kCachedTests) - 3);
  editRecord(*unsorted, 20, "OD", "od 0");
  EXPECT_EQ(selected(), 20 - static_cast<int>(Table::kCachedTests) - 4);
}

}  // namespace
}  // namespace tarabuk::test
