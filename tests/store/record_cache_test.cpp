// Texts read from the table file on demand: right in any order of reading,
// after this program's writes and after another program's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "store/number_column.h"
#include "store/post_fixture.h"
#include "store/table.h"

namespace tarabuk::test {
namespace {

std::string senderOf(int n) { return "sender " + std::to_string(n * 7 % 1000); }

// More records than the cache holds blocks of, read in record order, in a
// scattered order and while they are written.
TEST_F(PostTablesTest, TextsReadRightInAnyOrderAndAfterWrites) {
  constexpr int kPosts = 3000;
  for (int i = 0; i < kPosts; ++i)
    add(*unsorted, {senderOf(i), "a@b.sk", "1.2.2003", "vec " + std::to_string(i), "t"});
  Table& t = *unsorted->table();
  const int od = t.fieldIndex("OD"), vec = t.fieldIndex("VEC");
  auto check = [&](const char* when) {
    for (std::uint32_t r = 0; r < kPosts; r += 1)
      ASSERT_EQ(t.text(r, vec), "vec " + std::to_string(r)) << when << " " << r;
    for (std::uint32_t i = 0; i < kPosts; ++i) {
      const std::uint32_t r = i * 1237 % kPosts;  // scattered over the file
      ASSERT_EQ(t.text(r, od), senderOf(static_cast<int>(r))) << when << " " << r;
    }
  };
  check("written");
  // Two texts asked for one after the other are used together.
  for (std::uint32_t r = 0; r + 1500 < kPosts; r += 97)
    EXPECT_NE(t.text(r, vec), t.text(r + 1500, vec));
  // Edits of records far apart, each read back at once and later.
  for (int n : {5, 2900, 17, 1500, 2999}) {
    unsorted->setFilterText("EVCIS=" + std::to_string(n + 1));
    unsorted->setFiltered(true);
    unsorted->edit();
    unsorted->setFieldText("VEC", "changed " + std::to_string(n));
    unsorted->post();
    EXPECT_EQ(t.text(static_cast<std::uint32_t>(n), vec), "changed " + std::to_string(n));
  }
  unsorted->setFiltered(false);
  for (int n : {5, 2900, 17, 1500, 2999}) {
    EXPECT_EQ(t.text(static_cast<std::uint32_t>(n), vec), "changed " + std::to_string(n));
    unsorted->setFilterText("VEC='changed " + std::to_string(n) + "'");
    unsorted->setFiltered(true);
    EXPECT_EQ(selected(*unsorted), std::vector<int>{n + 1});
    unsorted->setFiltered(false);
  }
}

// Another program changes a record's sender while this one has the record
// open for an edit of another field, and reads enough other records for
// the record's block to be read again: both changes stay.
TEST_F(PostTablesTest, AnEditKeepsWhatAnotherProgramChangedMeanwhile) {
  for (int i = 0; i < 2000; ++i) add(*sorted, {senderOf(i), "a@b.sk", "1.2.2003", "vec " + std::to_string(i), "t"});
  TableCursor other(SortedTableDef());
  openAsOther(other, kSortedTableName);
  sorted->first();
  sorted->edit();
  other.first();
  other.edit();
  other.setFieldText("OD", "renamed");
  other.post();
  Table& t = *sorted->table();
  for (std::uint32_t r = 0; r < 2000; ++r) t.text(r, t.fieldIndex("VEC"));
  EXPECT_EQ(t.text(0, t.fieldIndex("OD")), "renamed");  // the record as the file has it now
  sorted->setFieldBool("OBLUBENE", true);
  sorted->post();
  other.close();
  closeAll();
  reopen();
  sorted->first();
  EXPECT_EQ(sorted->fieldText("OD"), "renamed");
  EXPECT_TRUE(sorted->fieldBool("OBLUBENE"));
}

// Another program changes the subject of a record while this one edits
// another field of it and reads enough other records for the record's
// block to be read again: this program's subject order places it by the
// new subject.
TEST_F(PostTablesTest, AnEditAfterAnotherProgramChangedTheKeyKeepsTheOrder) {
  constexpr int kPosts = 2000;
  char vec[16];
  for (int i = 0; i < kPosts; ++i) {
    std::snprintf(vec, sizeof vec, "v%04d", i);
    add(*sorted, {"o", "a@b.sk", "1.2.2003", vec, "t"});
  }
  sorted->setIndexName("VEC");
  sorted->first();
  EXPECT_EQ(sorted->recNo(), 1);
  sorted->edit();
  TableCursor other(SortedTableDef());
  openAsOther(other, kSortedTableName);
  other.first();
  other.edit();
  other.setFieldText("VEC", "zzz");
  other.post();
  other.close();
  Table& t = *sorted->table();
  for (std::uint32_t r = kPosts; r-- > 0;) t.text(r, t.fieldIndex("VEC"));
  sorted->setFieldBool("OBLUBENE", true);
  sorted->post();
  sorted->setIndexName("DATUM");
  sorted->setIndexName("VEC");  // the set made anew from the cached order
  std::vector<int> order = selected(*sorted);
  ASSERT_EQ(order.size(), std::size_t{kPosts});
  EXPECT_EQ(order.front(), 2);
  EXPECT_EQ(order.back(), 1);
}

// A table file cut short by another program while it is open: the records
// that went read as blank, those left as they are.
TEST_F(PostTablesTest, RecordsCutOffByAnotherProgramReadBlank) {
  constexpr int kPosts = 3000, kCut = 100;
  for (int i = 0; i < kPosts; ++i)
    add(*unsorted, {senderOf(i), "a@b.sk", "1.2.2003", "vec " + std::to_string(i), "t"});
  Table& t = *unsorted->table();
  const int vec = t.fieldIndex("VEC");
  std::uintmax_t recordLength = 1;  // the deletion flag
  for (const auto& f : t.fields()) recordLength += static_cast<std::uintmax_t>(f.width);
  const auto path = t.files().dbf;
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1 - kCut * recordLength);
  // Reading the front of the file puts the blocks of its end out of the cache.
  for (std::uint32_t r = 0; r < 2000; ++r) ASSERT_EQ(t.text(r, vec), "vec " + std::to_string(r));
  EXPECT_EQ(t.text(kPosts - kCut - 1, vec), "vec " + std::to_string(kPosts - kCut - 1));
  EXPECT_EQ(t.text(kPosts - 1, vec), "");
  EXPECT_EQ(t.text(kPosts - kCut, vec), "");
}

TEST(NumberColumn, HoldsEveryValueAsItWasSet) {
  NumberColumn c;
  c.resize(4);
  EXPECT_TRUE(std::isnan(c.at(0)));
  c.set(0, 7);
  c.set(1, -2147483647.0);
  c.set(2, NAN);
  EXPECT_EQ(c.at(0), 7);
  EXPECT_EQ(c.at(1), -2147483647.0);
  EXPECT_TRUE(std::isnan(c.at(2)));
  // Values that are not whole four-byte numbers keep what came before.
  for (const double v : {2.5, 4294967296.0, -0.0}) {
    c.set(3, v);
    EXPECT_EQ(c.at(3), v);
    EXPECT_EQ(std::signbit(c.at(3)), std::signbit(v));
    EXPECT_EQ(c.at(0), 7);
    EXPECT_EQ(c.at(1), -2147483647.0);
    EXPECT_TRUE(std::isnan(c.at(2)));
  }
  c.push_back();
  EXPECT_EQ(c.size(), 5u);
  EXPECT_TRUE(std::isnan(c.at(4)));
}

}  // namespace
}  // namespace tarabuk::test
