// Damaged memo texts: a torn block, a length that runs on, a memo file cut
// short. A damaged text reads as empty and is reported once with its record
// and block; no text ever shows another post's bytes, and what is stored
// after the damage reads back as stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "store/post_fixture.h"
#include "store/store_error.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

std::uint32_t u32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

class MemoDamageTest : public PostTablesTest {
protected:
  // Texts at blocks 1-2 (a), 3 (b) and 4-6 (c).
  void SetUp() override {
    PostTablesTest::SetUp();
    add(*unsorted, {"a", "x@y", "1.1.2003", "prvá", textA});
    add(*unsorted, {"b", "x@y", "2.1.2003", "druhá", textB});
    add(*unsorted, {"c", "x@y", "3.1.2003", "tretia", textC});
    closeAll();
    dbf = ReadFileBytes(dir / "nezaradene.dbf");
    dbt = ReadFileBytes(dir / "nezaradene.dbt");
    ASSERT_EQ(dbt.size(), 7u * 512);
  }
  // The texts of the three records, in record order, and what was reported.
  std::vector<std::string> texts(TableCursor& c) {
    std::vector<std::string> out;
    c.setFiltered(false);
    c.setIndexName("");
    for (c.first(); !c.eof(); c.next()) out.push_back(c.fieldText("SPRAVA"));
    return out;
  }
  std::unique_ptr<TableCursor> openUnsorted() {
    auto c = std::make_unique<TableCursor>(UnsortedTableDef());
    c->setFolder(dir.path());
    c->setTableName(kUnsortedTableName);
    c->open();
    return c;
  }
  const std::string textA = std::string(700, 'a'), textB = "druhý text", textC = std::string(1200, 'c');
  std::string dbf, dbt;
};

TEST_F(MemoDamageTest, ADamagedTextReadsEmptyAndIsReportedOnce) {
  const std::size_t recordB = u32(dbf, 8) % 65536 + (u32(dbf, 10) % 65536) + 1 + 20 + 25 + 8 + 40;
  struct Case {
    const char* what;
    std::function<void(std::string& dbf, std::string& dbt)> damage;
    int record;  // the record whose text is damaged
    int block;
  } cases[] = {
      {"first block of a text zeroed", [](std::string&, std::string& t) { t.replace(512, 512, std::string(512, '\0')); }, 1, 1},
      {"length running into the next text",
       [](std::string&, std::string& t) { t[512 + 4] = '\x00'; t[512 + 5] = '\x08'; }, 1, 1},
      {"length past the end of the file", [](std::string&, std::string& t) { t[4 * 512 + 5] = '\x7F'; }, 3, 4},
      {"record naming a block past the end",
       [&](std::string& d, std::string&) { d.replace(recordB, 10, "      9999"); }, 2, 9999},
      {"a block of old-style text without its end marks",
       [](std::string&, std::string& t) { t.replace(3 * 512, 512, std::string(512, 'z')); }, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string d = dbf, t = dbt;
    c.damage(d, t);
    WriteFileBytes(dir / "nezaradene.dbf", d);
    WriteFileBytes(dir / "nezaradene.dbt", t);
    std::vector<std::string> expected = {textA, W(textB), textC};
    expected[static_cast<std::size_t>(c.record - 1)] = "";
    {
      auto cursor = openUnsorted();
      EXPECT_EQ(texts(*cursor), expected);
      EXPECT_EQ(texts(*cursor), expected);
      const auto notices = cursor->takeNotices();
      ASSERT_EQ(notices.size(), 1u);
      const std::string& n = notices[0];
      EXPECT_NE(n.find(std::to_string(c.record)), std::string::npos) << n;
      EXPECT_NE(n.find(std::to_string(c.block)), std::string::npos) << n;
      EXPECT_NE(n.find("nezaradene"), std::string::npos) << n;
    }
    // Reading wrote nothing.
    EXPECT_EQ(ReadFileBytes(dir / "nezaradene.dbf"), d);
    EXPECT_EQ(ReadFileBytes(dir / "nezaradene.dbt"), t);
  }
}

// The start-up pack drops a damaged text instead of copying the rest of the
// file into it, and the notice goes to the handler. It finds damage where it
// looks for unused blocks: a file stamped as having none (the stamp is the
// last eight bytes of the header) is not looked through, and there the torn
// text stays, reads empty and is reported when it is read.
TEST_F(PostTablesTest, StartUpPackDropsATornTextForGood) {
  add(*sorted, {"a", "x@y", "1.1.2003", "prvá", std::string(700, 'a')});
  add(*sorted, {"b", "x@y", "2.1.2003", "druhá", std::string(5000, 'b')});
  add(*sorted, {"c", "x@y", "3.1.2003", "tretia", "c"});
  closeAll();
  const std::string dbf = ReadFileBytes(dir / "zaradene.dbf");
  std::string torn = ReadFileBytes(dir / "zaradene.dbt");
  ASSERT_EQ(torn.substr(504, 8), "TARABUKC");
  torn.replace(512, 512, std::string(512, '\0'));
  for (const std::string& stamp : {std::string("TARABUKU"), std::string(8, '\0'), std::string("TARABUKC")}) {
    const bool lookedThrough = stamp != "TARABUKC";
    SCOPED_TRACE(lookedThrough ? "looked through" : "stamped compact");
    std::string dbt = torn;
    dbt.replace(504, 8, stamp);
    WriteFileBytes(dir / "zaradene.dbf", dbf);
    WriteFileBytes(dir / "zaradene.dbt", dbt);
    std::vector<std::string> told;
    sorted = std::make_unique<TableCursor>(SortedTableDef());
    unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    sorted->setNoticeHandler([&](const std::string& text) { told.push_back(text); });
    OpenPostTables(*sorted, *unsorted, dir.path());
    ASSERT_EQ(told.size(), lookedThrough ? 1u : 0u);
    if (lookedThrough) {
      EXPECT_LT(fs::file_size(dir / "zaradene.dbt"), dbt.size());
    } else {
      EXPECT_EQ(ReadFileBytes(dir / "zaradene.dbt"), dbt);
    }
    sorted->first();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), "");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("zaradene"), std::string::npos);
    sorted->next();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), std::string(5000, 'b'));
    sorted->next();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), "c");
    closeAll();
    reopen();
    sorted->first();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), "");
    EXPECT_EQ(sorted->takeNotices().empty(), lookedThrough);
    closeAll();
  }
}

// A memo file cut short: the texts that are gone read empty, and what is
// stored afterwards goes right after what is left, never behind a hole and
// never where a lost text was named.
TEST_F(MemoDamageTest, AfterACutMemoFileNewTextsReadBackAndLostOnesStayEmpty) {
  struct Case {
    const char* what;
    std::size_t size;
    std::vector<int> lost;
  } cases[] = {
      {"cut at the last text's start", 4 * 512, {3}},
      {"cut inside the last text", 5 * 512 + 100, {3}},
      {"cut inside the second text", 3 * 512 + 10, {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "nezaradene.dbf", dbf);
    WriteFileBytes(dir / "nezaradene.dbt", dbt.substr(0, c.size));
    std::vector<std::string> expected = {textA, W(textB), textC};
    for (const int r : c.lost) expected[static_cast<std::size_t>(r - 1)] = "";
    {
      auto cursor = openUnsorted();
      const auto notices = cursor->takeNotices();
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_NE(notices[0].find(std::to_string(c.lost.back())), std::string::npos) << notices[0];
      EXPECT_EQ(texts(*cursor), expected);
      add(*cursor, {"d", "x@y", "4.1.2003", "štvrtá", "nový text"});
      add(*cursor, {"e", "x@y", "5.1.2003", "piata", std::string(900, 'e')});
    }
    const std::string after = ReadFileBytes(dir / "nezaradene.dbt");
    EXPECT_EQ(u32(after, 0) * 512u, after.size());
    EXPECT_LE(after.size(), (c.size + 511) / 512 * 512 + 3 * 512);
    auto cursor = openUnsorted();
    expected.push_back(W("nový text"));
    expected.push_back(std::string(900, 'e'));
    EXPECT_EQ(texts(*cursor), expected);
    EXPECT_TRUE(cursor->takeNotices().empty());
  }
}

}  // namespace
}  // namespace tarabuk::test
