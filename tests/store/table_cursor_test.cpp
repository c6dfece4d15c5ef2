// The cursor rules the loops of the importers and the sorting run rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "store/post_fixture.h"
#include "store/store_error.h"

namespace tarabuk::test {
namespace {

// EVCIS holds the number a record got when it was added, so it must equal recNo() for each row.
// The sixth add comes after a reopen and must continue from 5 instead of starting again at 1.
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

// A record's number is known only after its first post, so a second edit has to write it into
// EVCIS. That works only if the new record stays current although the filter OD='nobody' leaves it
// out; the count of 0 shows that it really is outside the set.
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
  // Each post takes the marked record out of the filtered set, and this is what ends the loop.
  // From q1 q2 q3 q4 at position 1, removing q2 moves q3 into that position, then q4. A next()
  // here would skip q3.
  while (unsorted->recordCount() > 1) {
    visited.push_back(unsorted->fieldText("VEC"));
    unsorted->edit();
    unsorted->setFieldText("REPLY_TO", "*");
    unsorted->setFieldText("SPRAVA", "");
    unsorted->post();
  }
  // q2, then q3 became current, then q4, and after the last the previous one.
  EXPECT_EQ(visited, (std::vector<std::string>{"q2", "q3", "q4"}));
  // With q4 gone nothing follows, so the cursor falls back to the record before it. Once q1 leaves
  // too, the set is empty: there is no current record and eof() holds.
  EXPECT_EQ(unsorted->fieldText("VEC"), "q1");
  unsorted->edit();
  unsorted->setFieldText("REPLY_TO", "*");
  unsorted->post();
  EXPECT_FALSE(unsorted->hasCurrent());
  EXPECT_TRUE(unsorted->eof());
  // Leaving a filtered set deletes nothing, so all four records return when the filter is off.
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
  // The empty date sorts before all others. Records 3 and 4 share 2.1.2003, and "hrad" comes
  // before "chlieb" because ch is a letter after h.
  EXPECT_EQ(selected(*sorted), (std::vector<int>{6, 2, 4, 3, 1, 5}));  // then by subject
  // The lower-case name also shows that index names are matched without regard to case.
  sorted->setIndexName("vec");  // Slovak collation: c < č < d < ď < h < ch
  EXPECT_EQ(selected(*sorted), (std::vector<int>{5, 2, 1, 6, 4, 3}));
  sorted->setIndexName("OD");   // letter case ignored, á with a
  EXPECT_EQ(selected(*sorted), (std::vector<int>{3, 2, 6, 4, 5, 1}));
  // An empty name selects no index and brings back the order of record numbers.
  sorted->setIndexName("");
  EXPECT_EQ(selected(*sorted), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_THROW(sorted->setIndexName("NOSUCH"), StoreError);
}

TEST_F(PostTablesTest, EqualKeysOrderByTheNextFieldThenByRecordNumber) {
  const std::vector<Post> posts = {
      {"a", "", "2.1.2003", "Ako nastaviť sieť", ""},       // 1
      {"a", "", "1.1.2003", "Ako nastaviť sieť", ""},       // 2
      {"a", "", "5.1.2003", "Ako nastaviť", ""},            // 3
      {"a", "", "1.1.2003", "ako nastaviť sieť doma", ""},  // 4
      {"a", "", "3.1.2003", "", ""},                        // 5
      {"a", "", "", "Ako nastaviť sieť", ""},               // 6
      {"a", "", "2.1.2003", "AKO NASTAVIŤ SIEŤ", ""},       // 7
  };
  for (const auto& p : posts) add(*sorted, p);
  sorted->setIndexName("VEC");
  // The empty subject comes first, then the shorter "Ako nastaviť", although its date is the
  // latest. Records 6, 2, 1 and 7 have equal subjects apart from letter case, so the date orders
  // them: none, 1.1., then 2.1. twice, where record 1 precedes 7 by number. The longer subject of
  // record 4 ends the list.
  EXPECT_EQ(selected(*sorted), (std::vector<int>{5, 3, 6, 2, 1, 7, 4}));
  sorted->setIndexName("DATUM");
  EXPECT_EQ(selected(*sorted), (std::vector<int>{6, 2, 4, 1, 7, 5, 3}));
  // A new record goes where the same order puts it.
  sorted->setIndexName("VEC");
  add(*sorted, {"a", "", "1.1.2003", "ako nastaviť sieť", ""});
  // Record 8 ties with record 2 on both subject and date, so its higher number puts it right
  // after: 5, 3, 6, 2, 8. Positions count from 0, which makes this 4.
  EXPECT_EQ(sorted->currentPosition(), 4);
  EXPECT_EQ(selected(*sorted), (std::vector<int>{5, 3, 6, 2, 8, 1, 7, 4}));
}

TEST_F(PostTablesTest, EditedKeyMovesTheRecordInItsIndex) {
  for (const char* vec : {"b", "d", "f"}) add(*sorted, {"a", "", "1.1.2003", vec, ""});
  sorted->setIndexName("VEC");
  sorted->first();
  sorted->edit();
  sorted->setFieldText("VEC", "z");
  sorted->post();
  EXPECT_EQ(sorted->fieldText("VEC"), "z");
  // Changing "b" to "z" moves record 1 behind "d" and "f", from position 0 to 2, and the cursor
  // goes with the record instead of staying at the old position.
  EXPECT_EQ(sorted->currentPosition(), 2);
  sorted->insert();
  sorted->setFieldText("VEC", "c");
  sorted->post();
  EXPECT_EQ(sorted->currentPosition(), 0);
  EXPECT_EQ(selected(*sorted), (std::vector<int>{4, 2, 3, 1}));
}

// A view switch picks its records out of an index order that the table keeps
// between switches; posts that move records in it, add records or move them
// between folders must leave every view in its order.
TEST_F(PostTablesTest, KeptIndexOrdersFollowPostsThatMoveRecords) {
  // What a record should hold, kept beside the table so that the expected orders come from
  // std::sort and not from the code under test.
  struct Rec {
    std::string vec;
    int day;
    std::string folder;
    int recno;
  };
  std::vector<Rec> model;
  // A fixed seed gives the same changes in each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto rnd = [&](std::size_t n) {
    // The unsigned product wraps modulo 2^32, which is well defined. The upper 16 bits are used
    // because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::size_t>((seed >> 16) % n);
  };
  // Plain subjects and days, whose order needs no collation to foresee.
  auto subject = [&] { return "p" + std::to_string(10 + rnd(60)); };
  auto date = [](int day) { return std::to_string(day) + ".1.2003"; };
  auto addRec = [&] {
    // Braced initialisers are evaluated from left to right, so the random draws keep a fixed
    // order.
    Rec r{subject(), 1 + static_cast<int>(rnd(28)), rnd(4) == 0 ? "B" : "A", 0};
    sorted->insert();
    sorted->setFieldText("VEC", r.vec);
    sorted->setFieldDateText("DATUM", date(r.day));
    sorted->setFieldText("DISKUSIA", r.folder);
    sorted->post();
    // The number is taken while the new record is still current, even if the filter of the moment
    // excludes it, as in the rounds below. The second edit relies on the same rule.
    r.recno = sorted->recNo();
    sorted->edit();
    sorted->setFieldNumber("EVCIS", r.recno);
    sorted->post();
    model.push_back(r);
  };
  auto expected = [&](const std::string& index, const char* folder) {
    std::vector<const Rec*> rows;
    for (const auto& r : model)
      if (!folder || r.folder == folder) rows.push_back(&r);
    // The record number as last key leaves no ties, so std::sort, which is not stable, has just
    // one possible result. The pointers in rows are valid only until the model grows.
    std::sort(rows.begin(), rows.end(), [&](const Rec* a, const Rec* b) {
      if (index == "VEC") return std::tie(a->vec, a->day, a->recno) < std::tie(b->vec, b->day, b->recno);
      if (index == "DATUM") return std::tie(a->day, a->vec, a->recno) < std::tie(b->day, b->vec, b->recno);
      return a->recno < b->recno;
    });
    std::vector<int> out;
    for (const auto* r : rows) out.push_back(r->recno);
    return out;
  };
  // 200 records share 60 subjects and 28 days, so equal keys are certain and the later sort fields
  // get tested too.
  for (int i = 0; i < 200; ++i) addRec();
  sorted->setFiltered(true);
  for (const std::string index : {"VEC", "DATUM", ""}) {
    sorted->setIndexName(index);
    sorted->setFilterText("Diskusia='A'");
    ASSERT_EQ(selected(*sorted), expected(index, "A")) << index;
    for (int round = 0; round < 6; ++round) {
      for (int i = 0; i < 8; ++i) {
        // This reference must not be kept across addRec, whose push_back may move the model's
        // elements.
        Rec& r = model[rnd(model.size())];
        // EVCIS is unique, so this view holds one record, and setting the filter makes it current
        // for the edit below.
        sorted->setFilterText("EVCIS=" + std::to_string(r.recno));
        sorted->edit();
        if (rnd(2) != 0) {
          r.vec = subject();
          sorted->setFieldText("VEC", r.vec);
        } else {
          r.day = 1 + static_cast<int>(rnd(28));
          sorted->setFieldDateText("DATUM", date(r.day));
        }
        if (rnd(4) == 0) {
          r.folder = r.folder == "A" ? "B" : "A";
          sorted->setFieldText("DISKUSIA", r.folder);
        }
        sorted->post();
      }
      for (int i = 0; i < 3; ++i) addRec();
      sorted->setFilterText("Diskusia='A'");
      // A record that changed folder must be gone from one of these two views and stand in its
      // right place in the other.
      EXPECT_EQ(selected(*sorted), expected(index, "A")) << index << ", round " << round;
      sorted->setFilterText("Diskusia='B'");
      EXPECT_EQ(selected(*sorted), expected(index, "B")) << index << ", round " << round;
      // No lookup answers these: every record is tested, then put in order.
      sorted->setFilterText("Diskusia<>'B'");
      EXPECT_EQ(selected(*sorted), expected(index, "A")) << index << ", round " << round;
      sorted->setFilterText("not (Diskusia='A')");
      EXPECT_EQ(selected(*sorted), expected(index, "B")) << index << ", round " << round;
    }
    sorted->setFiltered(false);
    EXPECT_EQ(selected(*sorted), expected(index, nullptr)) << index;
    sorted->setFiltered(true);
  }
}

TEST_F(PostTablesTest, FilterSwitchAndIndexSurviveCloseAndOpen) {
  add(*unsorted, {"a", "", "1.1.2003", "RE: x", ""});
  add(*unsorted, {"b", "", "2.1.2003", "y", ""});
  // The trailing * matches any ending, so "RE: x" is filtered out and record 2 alone remains.
  unsorted->setFilterText("VEC<>'RE: *'");
  unsorted->setFiltered(true);
  unsorted->setIndexName("DATUM");
  unsorted->close();
  unsorted->open();
  EXPECT_EQ(unsorted->filterText(), "VEC<>'RE: *'");
  EXPECT_TRUE(unsorted->filtered());
  EXPECT_EQ(unsorted->indexName(), "DATUM");
  EXPECT_EQ(unsorted->recordCount(), 1);
  // Opening puts the cursor on the first record of the filtered set without a call to first().
  EXPECT_EQ(unsorted->recNo(), 2);
}

TEST_F(PostTablesTest, SwitchingFilteringMovesToTheFirstRecordEvenWhenUnchanged) {
  for (const char* vec : {"a", "b", "c"}) add(*unsorted, {"x", "", "1.1.2003", vec, ""});
  unsorted->setFiltered(true);
  unsorted->next();
  unsorted->next();
  EXPECT_EQ(unsorted->recNo(), 3);
  // Setting the value it already has still sends the cursor from record 3 back to record 1.
  unsorted->setFiltered(true);
  EXPECT_EQ(unsorted->recNo(), 1);
  unsorted->next();
  unsorted->setFilterText("VEC<>'x'");
  EXPECT_EQ(unsorted->recNo(), 1);
  unsorted->next();
  unsorted->next();
  // From record 1 two steps reach record 3. The third runs past the end: eof() becomes true, yet
  // record 3 stays current.
  unsorted->next();
  EXPECT_TRUE(unsorted->eof());
  EXPECT_EQ(unsorted->recNo(), 3);
}

TEST_F(PostTablesTest, FieldWidthsAndTypes) {
  unsorted->insert();
  unsorted->setFieldText("OD", "123456789012345678901234567890");
  unsorted->setFieldText("VEC", std::string(50, 'v'));
  unsorted->setFieldDateText("DATUM", "29.2.2004");
  // 2003 is no leap year. The refused date leaves 29.2.2004 in the field, and neither this nor the
  // next two errors end the edit, so the post still succeeds.
  EXPECT_THROW(unsorted->setFieldDateText("DATUM", "29.2.2003"), StoreError);
  EXPECT_THROW(unsorted->setFieldBool("OD", true), StoreError);
  EXPECT_THROW(unsorted->setFieldText("NOSUCH", "x"), StoreError);
  unsorted->post();
  // Text longer than the field is cut to its width without an error: OD keeps the first 20 of 30
  // characters.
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
  // The order matters: the row at 1 is reported as removed before the record that moved up into
  // position 1 is reported as current.
  EXPECT_EQ(heard, (std::vector<std::pair<CursorChange, int>>{{CursorChange::RowRemoved, 1},
                                                               {CursorChange::Current, 1}}));
  heard.clear();
  unsorted->disableControls();
  add(*unsorted, {"y", "y@z", "2.1.2003", "d", ""});
  EXPECT_TRUE(heard.empty());
  unsorted->enableControls();
  // Changes made while the controls are disabled are not replayed one by one; a single Reset with
  // position -1 stands for them.
  EXPECT_EQ(heard, (std::vector<std::pair<CursorChange, int>>{{CursorChange::Reset, -1}}));
  // The observer writes to the local vector by reference, and the cursor outlives this test body,
  // so it has to be removed before the vector goes.
  unsorted->removeObserver(id);
  heard.clear();
  unsorted->first();
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace tarabuk::test
