// The cursor rules the loops of the importers and the sorting run rely on.
#include <gtest/gtest.h>

#include "store/post_fixture.h"
#include "store/store_error.h"

namespace tarabuk::test {
namespace {

TEST_F(PostTablesTest, RecordNumbersAreTheInsertOrderAcrossRestarts) {
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(add(*unsorted, {"a", "b", "1.1.2003", "x", "t"}), i);
  reopen();
  EXPECT_EQ(add(*unsorted, {"a", "b", "1.1.2003", "x", "t"}), 6);
  unsorted->first();
  for (int i = 1; i <= 6; ++i, unsorted->next()) {
    EXPECT_EQ(unsorted->recNo(), i);
    EXPECT_EQ(unsorted->fieldNumber("EVCIS"), i);
  }
}

TEST_F(PostTablesTest, InsertedRecordStaysCurrentOutsideTheFilter) {
  add(*unsorted, {"a", "x", "1.1.2003", "Otázka", "t"});
  unsorted->setFilterText("OD='nobody'");
  unsorted->setFiltered(true);
  EXPECT_EQ(unsorted->recordCount(), 0);
  unsorted->insert();
  unsorted->setFieldText("OD", "someone");
  unsorted->post();
  EXPECT_TRUE(unsorted->hasCurrent());
  EXPECT_EQ(unsorted->recNo(), 2);
  EXPECT_EQ(unsorted->recordCount(), 0);
  unsorted->edit();  // the record-number step edits it at once
  unsorted->setFieldNumber("EVCIS", unsorted->recNo());
  unsorted->post();
  EXPECT_EQ(unsorted->fieldNumber("EVCIS"), 2);
  EXPECT_EQ(unsorted->fieldText("OD"), "someone");
}

TEST_F(PostTablesTest, EditedRecordLeavingTheSetMakesTheNextOneCurrent) {
  for (const char* vec : {"q1", "q2", "q3", "q4"}) add(*unsorted, {"a", "x@y", "1.1.2003", vec, "t"});
  unsorted->setFilterText("not (REPLY_TO='*')");
  unsorted->setFiltered(true);
  // The attach loop: mark the current post, never step forward.
  std::vector<std::string> visited;
  unsorted->first();
  unsorted->next();  // start at q2
  while (unsorted->recordCount() > 1) {
    visited.push_back(unsorted->fieldText("VEC"));
    unsorted->edit();
    unsorted->setFieldText("REPLY_TO", "*");
    unsorted->setFieldText("SPRAVA", "");
    unsorted->post();
  }
  // q2, then q3 became current, then q4, and after the last the previous one.
  EXPECT_EQ(visited, (std::vector<std::string>{"q2", "q3", "q4"}));
  EXPECT_EQ(unsorted->fieldText("VEC"), "q1");
  unsorted->edit();
  unsorted->setFieldText("REPLY_TO", "*");
  unsorted->post();
  EXPECT_FALSE(unsorted->hasCurrent());
  EXPECT_TRUE(unsorted->eof());
  unsorted->setFiltered(false);
  EXPECT_EQ(unsorted->recordCount(), 4);
  unsorted->first();
  EXPECT_EQ(unsorted->fieldText("SPRAVA"), "t");  // q1 kept its text
}

TEST_F(PostTablesTest, ChoosingAnIndexKeepsTheCurrentRecordAndOrders) {
  const std::vector<Post> posts = {
      {"Zuzana", "", "3.1.2003", "čaj", ""},      // 1
      {"adam", "", "1.1.2003", "Cukor", ""},      // 2
      {"Ábel", "", "2.1.2003", "chlieb", ""},     // 3
      {"Cyril", "", "2.1.2003", "hrad", ""},      // 4
      {"Čaba", "", "5.1.2003", "CAJ", ""},        // 5
      {"bob", "", "", "ďateľ", ""},               // 6
  };
  for (const auto& p : posts) add(*sorted, p);
  sorted->first();
  sorted->next();
  sorted->next();  // record 3 current
  sorted->setIndexName("DATUM");
  EXPECT_EQ(sorted->recNo(), 3);
  EXPECT_EQ(selected(*sorted), (std::vector<int>{6, 2, 4, 3, 1, 5}));  // then by subject
  sorted->setIndexName("vec");  // Slovak collation: c < č < d < ď < h < ch
  EXPECT_EQ(selected(*sorted), (std::vector<int>{5, 2, 1, 6, 4, 3}));
  sorted->setIndexName("OD");   // letter case ignored, á with a
  EXPECT_EQ(selected(*sorted), (std::vector<int>{3, 2, 6, 4, 5, 1}));
  sorted->setIndexName("");
  EXPECT_EQ(selected(*sorted), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_THROW(sorted->setIndexName("NOSUCH"), StoreError);
}

TEST_F(PostTablesTest, EditedKeyMovesTheRecordInItsIndex) {
  for (const char* vec : {"b", "d", "f"}) add(*sorted, {"a", "", "1.1.2003", vec, ""});
  sorted->setIndexName("VEC");
  sorted->first();
  sorted->edit();
  sorted->setFieldText("VEC", "z");
  sorted->post();
  EXPECT_EQ(sorted->fieldText("VEC"), "z");
  EXPECT_EQ(sorted->currentPosition(), 2);
  sorted->insert();
  sorted->setFieldText("VEC", "c");
  sorted->post();
  EXPECT_EQ(sorted->currentPosition(), 0);
  EXPECT_EQ(selected(*sorted), (std::vector<int>{4, 2, 3, 1}));
}

TEST_F(PostTablesTest, FilterSwitchAndIndexSurviveCloseAndOpen) {
  add(*unsorted, {"a", "", "1.1.2003", "RE: x", ""});
  add(*unsorted, {"b", "", "2.1.2003", "y", ""});
  unsorted->setFilterText("VEC<>'RE: *'");
  unsorted->setFiltered(true);
  unsorted->setIndexName("DATUM");
  unsorted->close();
  unsorted->open();
  EXPECT_EQ(unsorted->filterText(), "VEC<>'RE: *'");
  EXPECT_TRUE(unsorted->filtered());
  EXPECT_EQ(unsorted->indexName(), "DATUM");
  EXPECT_EQ(unsorted->recordCount(), 1);
  EXPECT_EQ(unsorted->recNo(), 2);
}

TEST_F(PostTablesTest, SwitchingFilteringMovesToTheFirstRecordEvenWhenUnchanged) {
  for (const char* vec : {"a", "b", "c"}) add(*unsorted, {"x", "", "1.1.2003", vec, ""});
  unsorted->setFiltered(true);
  unsorted->next();
  unsorted->next();
  EXPECT_EQ(unsorted->recNo(), 3);
  unsorted->setFiltered(true);
  EXPECT_EQ(unsorted->recNo(), 1);
  unsorted->next();
  unsorted->setFilterText("VEC<>'x'");
  EXPECT_EQ(unsorted->recNo(), 1);
  unsorted->next();
  unsorted->next();
  unsorted->next();
  EXPECT_TRUE(unsorted->eof());
  EXPECT_EQ(unsorted->recNo(), 3);
}

TEST_F(PostTablesTest, FieldWidthsAndTypes) {
  unsorted->insert();
  unsorted->setFieldText("OD", "123456789012345678901234567890");
  unsorted->setFieldText("VEC", std::string(50, 'v'));
  unsorted->setFieldDateText("DATUM", "29.2.2004");
  EXPECT_THROW(unsorted->setFieldDateText("DATUM", "29.2.2003"), StoreError);
  EXPECT_THROW(unsorted->setFieldBool("OD", true), StoreError);
  EXPECT_THROW(unsorted->setFieldText("NOSUCH", "x"), StoreError);
  unsorted->post();
  EXPECT_EQ(unsorted->fieldText("OD"), "12345678901234567890");
  EXPECT_EQ(unsorted->fieldWidth("VEC"), 40);
  EXPECT_EQ(unsorted->fieldText("VEC"), std::string(40, 'v'));
  EXPECT_EQ(unsorted->fieldDateText("DATUM"), "29.2.2004");
  EXPECT_THROW(unsorted->setFieldText("OD", "x"), StoreError);  // not editing
  reopen();
  unsorted->first();
  EXPECT_EQ(unsorted->fieldText("OD"), "12345678901234567890");
  EXPECT_EQ(unsorted->fieldDate("DATUM"), Date::fromYmd(2004, 2, 29));
}

}  // namespace
}  // namespace tarabuk::test

namespace tarabuk::test {
namespace {

TEST_F(PostTablesTest, ObserversHearWhatTheGridsMustRedraw) {
  for (const char* vec : {"a", "b", "c"}) add(*unsorted, {"x", "x@y", "1.1.2003", vec, ""});
  std::vector<std::pair<CursorChange, int>> heard;
  const int id = unsorted->addObserver([&](CursorChange c, int p) { heard.emplace_back(c, p); });
  unsorted->setFilterText("not (REPLY_TO='*')");
  unsorted->setFiltered(true);
  EXPECT_EQ(heard.back().first, CursorChange::Reset);
  heard.clear();
  unsorted->next();
  EXPECT_EQ(heard, (std::vector<std::pair<CursorChange, int>>{{CursorChange::Current, 1}}));
  heard.clear();
  unsorted->edit();
  unsorted->setFieldText("REPLY_TO", "*");
  unsorted->post();
  EXPECT_EQ(heard, (std::vector<std::pair<CursorChange, int>>{{CursorChange::RowRemoved, 1},
                                                               {CursorChange::Current, 1}}));
  heard.clear();
  unsorted->disableControls();
  add(*unsorted, {"y", "y@z", "2.1.2003", "d", ""});
  EXPECT_TRUE(heard.empty());
  unsorted->enableControls();
  EXPECT_EQ(heard, (std::vector<std::pair<CursorChange, int>>{{CursorChange::Reset, -1}}));
  unsorted->removeObserver(id);
  heard.clear();
  unsorted->first();
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace tarabuk::test
