// The start-up's adding of fields to an unsorted table of an earlier version,
// as tarabuk-cli does it on a table of some MB: killed at its steps,
// starved of disk space, and met by another program that opens the table in
// the middle of it. The next open always finds every record as it was, byte
// for byte, with the blanks of the added fields behind it, the memo file
// untouched, and no file of the swap left over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/binary_io.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "support/child_process.h"
#include "support/kill_steps.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"
#include "util/date.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

// Large enough that rewriting the table takes a good share of a run.
constexpr std::uint32_t kRecords = 40000;
// Records 6, 6 + 997, ... are marked deleted.
constexpr std::uint32_t kFirstDeleted = 5, kDeletedEvery = 997;
constexpr int kLiveRecords =
    static_cast<int>(kRecords - (kRecords - kFirstDeleted + kDeletedEvery - 1) / kDeletedEvery);
// A start makes few steps, nearly every one a kill; the writes of the new
// file span pages, and so many of them are cut.
constexpr std::size_t kMostKills = 40, kMostTornKills = 8;
// The added fields, and their width behind each record.
std::vector<FieldDef> AddedFields() {
  std::vector<FieldDef> added;
  for (const auto& f : UnsortedTableDef().fields)
    if (f.addedLater) added.push_back(f);
  return added;
}
const std::size_t kAddedWidth = [] {
  std::size_t width = 0;
  for (const auto& f : AddedFields()) width += static_cast<std::size_t>(f.width);
  return width;
}();

TableDef EarlierUnsortedTableDef() {
  TableDef def = UnsortedTableDef();
  def.fields.resize(6);
  return def;
}

std::uint32_t U32(const std::string& bytes, std::size_t at) {
  return GetU32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}
std::uint16_t U16(const std::string& bytes, std::size_t at) {
  return GetU16(reinterpret_cast<const unsigned char*>(bytes.data() + at));
}

// An earlier version's table of count posts, every fourth with a short
// text, some marked deleted by another dBASE tool.
void WriteEarlierTable(const fs::path& folder, std::uint32_t count) {
  const TableDef def = EarlierUnsortedTableDef();
  Table::Create(folder, kUnsortedTableName, def);
  {
    Table t(folder, kUnsortedTableName, def, true);
    t.holdWrites();
    t.keepWrites();
    const std::int32_t firstDay = Date::fromYmd(2003, 1, 1)->dayNumber();
    for (std::uint32_t n = 0; n < count; ++n) {
      std::vector<FieldValue> v(def.fields.size());
      v[0].text = W("Odosielateľ ") + std::to_string(n % 97);
      v[1].text = "a" + std::to_string(n) + "@x.sk";
      v[2].day = firstDay + static_cast<std::int32_t>(n % 3000);
      v[3].text = (n % 3 ? "RE: " : "") + W("Otázka č. ") + std::to_string(n % 500);
      if (n % 4 == 0) {
        v[4].text = W("Krátky text príspevku ") + std::to_string(n) + "\r\n";
        v[4].memoLoaded = v[4].memoChanged = true;
      }
      v[5].number = n + 1;
      t.appendRow(v);
    }
    t.writeKept();
    t.releaseWrites();
  }
  const auto dbf = folder / "nezaradene.dbf";
  std::string bytes = ReadFileBytes(dbf);
  const std::size_t header = U16(bytes, 8), length = U16(bytes, 10);
  for (std::uint32_t n = kFirstDeleted; n < count; n += kDeletedEvery) bytes[header + n * length] = '*';
  WriteFileBytes(dbf, bytes);
}

// The table file as the adding of fields must leave it: the header with the
// same count and the added descriptors, each record with blanks behind it.
std::string Upgraded(const std::string& old) {
  const std::size_t header = U16(old, 8), length = U16(old, 10);
  const std::uint32_t count = U32(old, 4);
  std::string out = old.substr(0, header - 1);
  PutU16(reinterpret_cast<unsigned char*>(out.data() + 8), static_cast<std::uint16_t>(header + 32 * AddedFields().size()));
  PutU16(reinterpret_cast<unsigned char*>(out.data() + 10), static_cast<std::uint16_t>(length + kAddedWidth));
  for (const FieldDef& f : AddedFields()) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = static_cast<char>(f.type);
    d[16] = static_cast<char>(f.width);
    out += d;
  }
  out += '\r';
  for (std::uint32_t r = 0; r < count; ++r)
    out += old.substr(header + r * length, length) + std::string(kAddedWidth, ' ');
  return out + '\x1A';
}

// Where two table files differ, told by record; "" when they do not.
std::string Difference(const std::string& want, const std::string& got) {
  if (got.size() != want.size())
    return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
  const std::size_t header = U16(want, 8), length = U16(want, 10);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == got[i] || (i >= 1 && i <= 3)) continue;  // bytes 1-3: the day of the last change
    if (i < header) return "header byte " + std::to_string(i);
    const std::size_t r = (i - header) / length;
    return "record " + std::to_string(r + 1) + ": \"" + got.substr(header + r * length, length) + "\" instead of \"" +
           want.substr(header + r * length, length) + "\"";
  }
  return "";
}

class AddedFieldsFaultTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directory(original());
    WriteEarlierTable(original(), kRecords);
    TableCursor sorted(SortedTableDef());
    sorted.setFolder(original());
    sorted.setTableName(kSortedTableName);
    sorted.createTable();
    oldDbf = ReadFileBytes(original() / "nezaradene.dbf");
    oldDbt = ReadFileBytes(original() / "nezaradene.dbt");
    upgraded = Upgraded(oldDbf);
    ASSERT_GT(oldDbf.size(), 4'000'000u);
  }
  fs::path original() const { return dir / "original"; }
  fs::path copy(const std::string& name) {
    const auto f = dir / name;
    fs::copy(original(), f);
    return f;
  }
  // A command that only opens the tables and prints one record.
  std::vector<std::string> dumpOne(const fs::path& f) const {
    return {TARABUK_CLI, "--dir", f.string(), "--date-format", "d.M.yyyy", "dump", "unsorted", "--filter", "EVCIS=2"};
  }
  std::string output(const fs::path& f) const { return ReadFileBytes(f / "output.txt"); }

  // The files as the start-up left them: "old", "writing" (the new file
  // being written), "committed" (the marker made) or "new".
  std::string state(const fs::path& f) const {
    if (fs::exists(f / "nezaradene.pack")) return "committed";
    if (fs::exists(f / "nezaradene.dbf.tmp")) return "writing";
    return fs::file_size(f / "nezaradene.dbf") == oldDbf.size() ? "old" : "new";
  }

  // The next start's open, as the program makes it, then the files checked;
  // the memo file too unless posts were stored since.
  void expectOpensUpgraded(const fs::path& f, int postsStored = 0) {
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, f);
      EXPECT_TRUE(unsorted.hasField(kFingerprintField));
      EXPECT_TRUE(unsorted.hasField(kMessageIdField));
      EXPECT_TRUE(unsorted.hasField(kDiscussionField));
      EXPECT_EQ(unsorted.recordCount(), kLiveRecords + postsStored);
    }
    for (const char* left : {"nezaradene.dbf.tmp", "nezaradene.dbt.tmp", "nezaradene.pack"})
      EXPECT_FALSE(fs::exists(f / left)) << left;
    if (postsStored == 0) {
      EXPECT_TRUE(ReadFileBytes(f / "nezaradene.dbt") == oldDbt) << "the memo file changed";
    }
  }

  TempDir dir{FastTempBase()};
  std::string oldDbf, oldDbt, upgraded;
};

TEST_F(AddedFieldsFaultTest, AStartKilledAnywhereWhileAddingTheFieldsLosesNoRecord) {
  // The steps of a start that adds the fields, every one of them a kill.
  const auto clean = copy("clean");
  int code = -1;
  const StepCount count = CountSteps(dumpOne(clean), clean / "output.txt", &code);
  ASSERT_EQ(code, 0) << output(clean);
  ASSERT_EQ(Difference(upgraded, ReadFileBytes(clean / "nezaradene.dbf")), "");
  ASSERT_NE(output(clean).find("\"EVCIS\":2,\"ODTLACOK\":\"\",\"ID_SPRAVY\":\"\",\"ODPOVED_NA\":\"\",\"V_DISKUSII\":null}"), std::string::npos)
      << output(clean);
  std::printf("a start: %llu steps, %llu writes that span pages\n", static_cast<unsigned long long>(count.steps),
              static_cast<unsigned long long>(count.tearable));

  std::map<std::string, int> states;
  for (const StepKill& kill : StepKills(count, kMostKills, kMostTornKills)) {
    const auto f = copy("kill" + kill.name());
    ASSERT_TRUE(RunKilled(dumpOne(f), f / "output.txt", kill)) << output(f);
    const std::string at = state(f);
    ++states[at];
    SCOPED_TRACE(kill.replay() + ", " + at);
    expectOpensUpgraded(f);
    ASSERT_EQ(Difference(upgraded, ReadFileBytes(f / "nezaradene.dbf")), "");
    fs::remove_all(f);
  }
  for (const auto& [s, n] : states) std::printf("%s: %d\n", s.c_str(), n);
  EXPECT_GT(states["writing"], 0);
  EXPECT_GT(states["committed"] + states["new"], 0);
}

// Each step a kill can cut short, left as the kill leaves it: the next open
// takes the new file once the marker says it is whole, and else writes it
// anew. The new file's header carries another day, so that it shows which.
TEST_F(AddedFieldsFaultTest, TheNextOpenFinishesEachStepAKillCanCutShort) {
  std::string marked = upgraded;
  marked[1] = 99, marked[2] = 1, marked[3] = 1;
  struct Case {
    const char* step;
    std::string dbf;
    std::optional<std::string> tmp;
    bool marker;
    bool takesTmp;
  };
  const Case cases[] = {
      {"the new file half written", oldDbf, marked.substr(0, marked.size() / 2), false, false},
      {"the new file whole, no marker yet", oldDbf, marked, false, false},
      {"the marker made", oldDbf, marked, true, true},
      {"the new file renamed, the marker left", marked, std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const auto f = copy("step");
    WriteFileBytes(f / "nezaradene.dbf", c.dbf);
    if (c.tmp) WriteFileBytes(f / "nezaradene.dbf.tmp", *c.tmp);
    if (c.marker) WriteFileBytes(f / "nezaradene.pack", "");
    expectOpensUpgraded(f);
    const std::string got = ReadFileBytes(f / "nezaradene.dbf");
    EXPECT_EQ(Difference(upgraded, got), "");
    EXPECT_EQ(got.substr(1, 3) == marked.substr(1, 3), c.takesTmp);
    fs::remove_all(f);
  }
}

// Another program opens the table while the start-up writes the new file:
// its open waits, then reads the new file, and what it stores is there.
TEST_F(AddedFieldsFaultTest, AProgramThatOpensTheTableMeanwhileWritesToTheNewFile) {
  int caught = 0;
  for (int attempt = 0; attempt < 10 && caught < 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const auto f = copy("race" + std::to_string(attempt));
    ChildProcess child(dumpOne(f), f / "output.txt");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(f / "nezaradene.dbf.tmp") && fs::file_size(f / "nezaradene.dbf") == oldDbf.size() &&
           std::chrono::steady_clock::now() < until) {
    }
    caught += fs::exists(f / "nezaradene.dbf.tmp");
    {
      TableCursor other(UnsortedTableDef());
      other.setFolder(f);
      other.setTableName(kUnsortedTableName);
      other.open();
      EXPECT_TRUE(other.hasField(kFingerprintField));
      other.insert();
      other.setFieldText("OD", W("Iný program"));
      other.setFieldText("SPRAVA", W("uložené počas pridávania polí"));
      PostWithRecordNumber(other, "EVCIS");
      EXPECT_EQ(other.recNo(), static_cast<int>(kRecords + 1));
    }
    ASSERT_EQ(child.wait(), 0) << output(f);
    expectOpensUpgraded(f, 1);
    // The records before it as the adding of fields left them.
    const std::string got = ReadFileBytes(f / "nezaradene.dbf");
    std::string want = upgraded;
    const std::size_t length = U16(want, 10);
    PutU32(reinterpret_cast<unsigned char*>(want.data() + 4), kRecords + 1);
    want.insert(want.size() - 1, got.substr(want.size() - 1, length));
    EXPECT_EQ(Difference(want, got), "");
    TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
    OpenPostTables(sorted, unsorted, f);
    unsorted.setFilterText("EVCIS=" + std::to_string(kRecords + 1));
    unsorted.setFiltered(true);
    ASSERT_EQ(unsorted.recordCount(), 1);
    EXPECT_EQ(unsorted.fieldText("SPRAVA"), W("uložené počas pridávania polí"));
  }
  std::printf("caught writing the new file %d times\n", caught);
  EXPECT_GT(caught, 0);
}

// A disk too full for the new file: the start-up says so, and goes on with
// the table as it was; the next start with space adds the fields.
TEST_F(AddedFieldsFaultTest, AFullDiskLeavesTheTableAsItWasAndItStillReads) {
  const auto f = copy("full");
  ASSERT_EQ(ChildProcess(dumpOne(f), f / "output.txt", oldDbf.size()).wait(), 0) << output(f);
  EXPECT_NE(output(f).find("Pozor!"), std::string::npos) << output(f);
  EXPECT_NE(output(f).find("nezaradene.dbf.tmp"), std::string::npos) << output(f);
  EXPECT_NE(output(f).find("\"EVCIS\":2}"), std::string::npos) << output(f);
  EXPECT_TRUE(ReadFileBytes(f / "nezaradene.dbf") == oldDbf);
  EXPECT_FALSE(fs::exists(f / "nezaradene.dbf.tmp"));
  EXPECT_FALSE(fs::exists(f / "nezaradene.pack"));
  expectOpensUpgraded(f);
  EXPECT_EQ(Difference(upgraded, ReadFileBytes(f / "nezaradene.dbf")), "");
}

}  // namespace
}  // namespace tarabuk::test
