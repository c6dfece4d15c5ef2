// An unsorted table of an earlier version, without the fields added since,
// at the start-up: it gets them when the program has it alone, every record
// kept as it was, and stays as it is, working without them, while another
// program has it open or the folder takes no writes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "import/post_record.h"
#include "store/binary_io.h"
#include "store/post_fixture.h"
#include "store/table.h"
#include "support/export_writer.h"
#include "util/cp1250.h"
#include "util/fingerprint.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
  return GetU32(reinterpret_cast<const unsigned char*>(b.data() + at));
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  return GetU16(reinterpret_cast<const unsigned char*>(b.data() + at));
}

struct Files {
  std::string dbf, dbt, mdx;
  bool operator==(const Files&) const = default;
};

const Post kEarlierPosts[] = {
    {"Ján Novák", "jan@novak.sk", "12.1.2003", "Tlač faktúr",
     "Dobrý deň,\r\nako vytlačiť faktúru?\r\n" + std::string(1500, 'x') + "\r\nĎakujem"},
    {"Eva", "", "", "", ""},
    {"Peter Malý", "p@x.sk", "13.1.2003", "RE: Tlač faktúr", "zmazaná odpoveď"},
    {"Čestmír Ďurčo", "c@x.cz", "31.12.1999", "Žltý kôň", "krátky"},
};
constexpr int kDeleted = 3;  // the record another dBASE tool marked deleted

class EarlierUnsortedTableTest : public PostTablesTest {
protected:
  void SetUp() override {
    PostTablesTest::SetUp();
    closeAll();
    for (const char* ext : {".dbf", ".dbt", ".mdx"}) fs::remove(dir / (std::string("nezaradene") + ext));
    TableDef def = UnsortedTableDef();
    def.fields.resize(6);
    TableCursor earlier(def);
    earlier.setFolder(dir.path());
    earlier.setTableName(kUnsortedTableName);
    earlier.createTable();
    earlier.open();
    for (const auto& p : kEarlierPosts) add(earlier, p);
    earlier.close();
    std::string dbf = ReadFileBytes(dir / "nezaradene.dbf");
    dbf[U16(dbf, 8) + (kDeleted - 1) * U16(dbf, 10)] = '*';
    WriteFileBytes(dir / "nezaradene.dbf", dbf);
    // The program wrote its index file after the deletion: it is current.
    earlier.open();
    earlier.table()->writeIndexFile();
    earlier.close();
    before = files();
  }
  Files files() const {
    return {ReadFileBytes(dir / "nezaradene.dbf"), ReadFileBytes(dir / "nezaradene.dbt"),
            ReadFileBytes(dir / "nezaradene.mdx")};
  }
  // The field names in the table file's header.
  static std::vector<std::string> fieldNames(const std::string& dbf) {
    std::vector<std::string> names;
    for (std::size_t at = 32; at < U16(dbf, 8) && dbf[at] != '\r'; at += 32) names.emplace_back(dbf.c_str() + at);
    return names;
  }
  // Every post the cursor selects in record order, each field as text.
  static std::vector<std::string> records(TableCursor& c) {
    std::vector<std::string> out;
    c.setFiltered(false);
    c.setIndexName("");
    for (c.first(); !c.eof(); c.next()) {
      std::string r = std::to_string(c.recNo());
      for (const auto& f : c.fields())
        r += "|" + (f.type == FieldType::Date ? c.fieldDateText(f.name) : cp1250ToUtf8(c.fieldText(f.name)));
      out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> earlierRecords(const std::string& added) const {
    std::vector<std::string> out;
    for (int n = 1; n <= 4; ++n) {
      if (n == kDeleted) continue;
      const Post& p = kEarlierPosts[n - 1];
      out.push_back(std::to_string(n) + "|" + p.od + "|" + p.replyTo + "|" + p.datum + "|" + p.vec + "|" + p.sprava +
                    "|" + std::to_string(n) + added);
    }
    return out;
  }
  bool swapLeftOver() const { return fs::exists(dir / "nezaradene.dbf.tmp") || fs::exists(dir / "nezaradene.pack"); }
  // tarabuk-cli on the tables; its errors go to stderr.txt.
  std::string cli(const std::string& arguments, int* code) {
    return RunCommand(std::string(TARABUK_CLI) + " --dir " + dir.path().string() + " --date-format d.M.yyyy " +
                          arguments + " 2>" + (dir / "stderr.txt").string(),
                      code);
  }
  std::string errors() const { return ReadFileBytes(dir / "stderr.txt"); }

  Files before;
};

TEST_F(EarlierUnsortedTableTest, TheStartUpAddsTheFieldsAndKeepsEveryRecordAsItWas) {
  reopen();
  ASSERT_TRUE(unsorted->hasField(kFingerprintField));
  ASSERT_TRUE(unsorted->hasField(kMessageIdField));
  ASSERT_TRUE(unsorted->hasField(kAnsweredField));
  ASSERT_TRUE(unsorted->hasField(kDiscussionField));
  EXPECT_EQ(records(*unsorted), earlierRecords("||||"));
  // The index file holds the same keys: the first view needs no sort.
  EXPECT_TRUE(unsorted->table()->indexFileCurrent());
  EXPECT_FALSE(swapLeftOver());

  // In the file: the count and every record, the deleted one too, with
  // blanks behind it; the texts where they were.
  const Files after = files();
  EXPECT_EQ(fieldNames(after.dbf),
            (std::vector<std::string>{"OD", "REPLY_TO", "DATUM", "VEC", "SPRAVA", "EVCIS", "ODTLACOK", "ID_SPRAVY",
                                      "ODPOVED_NA", "V_DISKUSII"}));
  EXPECT_EQ(U32(after.dbf, 4), 4u);
  const std::size_t oldHeader = U16(before.dbf, 8), oldLength = U16(before.dbf, 10);
  const std::size_t header = U16(after.dbf, 8), length = U16(after.dbf, 10);
  constexpr std::size_t kAddedWidth = 16 + 16 + 64 + 10;
  EXPECT_EQ(header, oldHeader + 4 * 32);
  ASSERT_EQ(length, oldLength + kAddedWidth);
  ASSERT_EQ(after.dbf.size(), header + 4 * length + 1);
  for (std::size_t r = 0; r < 4; ++r)
    EXPECT_EQ(after.dbf.substr(header + r * length, length),
              before.dbf.substr(oldHeader + r * oldLength, oldLength) + std::string(kAddedWidth, ' '))
        << "record " << r + 1;
  EXPECT_EQ(after.dbf[header + (kDeleted - 1) * length], '*');
  EXPECT_EQ(after.dbf.back(), '\x1A');
  EXPECT_TRUE(after.dbt == before.dbt);

  // A post stored now has them filled.
  const ImportedPost post{W("Zuzana"), "z@x.sk", W("RE: Tlač faktúr"), "14.1.2003", W("Ďakujem.\r\n"), "<z1@x.sk>", "",
                          "", "<a1@x.sk>", "<a0@x.sk> <a1@x.sk>"};
  StorePost(*unsorted, post);
  EXPECT_EQ(unsorted->fieldText(kFingerprintField), TextFingerprint(post.text));
  EXPECT_EQ(unsorted->fieldText(kMessageIdField), MessageIdHash(post.messageId));
  EXPECT_EQ(unsorted->fieldText(kMessageIdField).size(), 16u);
  EXPECT_EQ(unsorted->fieldText(kAnsweredField), MessageIdHash("a1@x.sk") + MessageIdHash("a0@x.sk"));
  EXPECT_FALSE(unsorted->fieldNumber(kDiscussionField));

  // A second start changes nothing.
  closeAll();
  const Files stored = files();
  reopen();
  EXPECT_EQ(unsorted->recordCount(), 4);
  closeAll();
  EXPECT_TRUE(files() == stored);
}

// A table of the version that kept fingerprints and Message-IDs, before the
// fields for threads: it gets those two, and what it kept stays.
TEST_F(EarlierUnsortedTableTest, ATableWithTheFirstAddedFieldsGetsTheLaterOnes) {
  for (const char* ext : {".dbf", ".dbt", ".mdx"}) fs::remove(dir / (std::string("nezaradene") + ext));
  {
    TableDef def = UnsortedTableDef();
    def.fields.resize(8);
    TableCursor eight(def);
    eight.setFolder(dir.path());
    eight.setTableName(kUnsortedTableName);
    eight.createTable();
    eight.open();
    for (const auto& p : kEarlierPosts) add(eight, p);
    eight.setFiltered(false);
    eight.first();
    eight.edit();
    eight.setFieldText(kFingerprintField, "0123456789ABCDEF");
    eight.setFieldText(kMessageIdField, MessageIdHash("<a1@x.sk>"));
    eight.post();
  }
  reopen();
  ASSERT_TRUE(unsorted->hasField(kAnsweredField));
  ASSERT_TRUE(unsorted->hasField(kDiscussionField));
  EXPECT_EQ(fieldNames(ReadFileBytes(dir / "nezaradene.dbf")).size(), 10u);
  unsorted->setFiltered(false);
  unsorted->setIndexName("");
  unsorted->first();
  EXPECT_EQ(unsorted->fieldText(kFingerprintField), "0123456789ABCDEF");
  EXPECT_EQ(unsorted->fieldText(kMessageIdField), MessageIdHash("a1@x.sk"));
  EXPECT_EQ(unsorted->fieldText(kAnsweredField), "");
  EXPECT_FALSE(unsorted->fieldNumber(kDiscussionField));
  EXPECT_EQ(unsorted->recordCount(), 4);
}

// While an earlier version of the program has the table open, the start-up
// leaves it as it is: imports store posts in it without the fields, and a
// second import adds nothing, before and after the next start gives it the
// fields.
TEST_F(EarlierUnsortedTableTest, WhileAnotherProgramHasItOpenTheTableStaysAsItIsAndWorks) {
  WriteConferenceExport(dir / "export.txt", 3);
  const std::string import = "import-txt " + (dir / "export.txt").string();
  int code = -1;
  {
    TableDef def = UnsortedTableDef();
    def.fields.resize(6);
    TableCursor other(def);
    openAsOther(other, kUnsortedTableName);
    reopen();
    EXPECT_FALSE(unsorted->hasField(kFingerprintField));
    EXPECT_EQ(records(*unsorted), earlierRecords(""));
    EXPECT_TRUE(files().dbf == before.dbf);
    EXPECT_FALSE(swapLeftOver());

    cli(import, &code);
    EXPECT_EQ(code, 0) << errors();
    EXPECT_NE(errors().find("stored 3, already stored 0"), std::string::npos) << errors();
    cli(import, &code);
    EXPECT_NE(errors().find("stored 0, already stored 3"), std::string::npos) << errors();
    const std::string dump = cli("dump unsorted", &code);
    EXPECT_EQ(code, 0) << errors();
    EXPECT_EQ(dump.find(kFingerprintField), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"recno\":7,"), std::string::npos) << dump;
    EXPECT_EQ(fieldNames(files().dbf).size(), 6u);
  }
  closeAll();
  reopen();
  ASSERT_TRUE(unsorted->hasField(kFingerprintField));
  const auto all = records(*unsorted);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 3), earlierRecords("||||"));
  for (std::size_t i = 3; i < all.size(); ++i) EXPECT_TRUE(all[i].ends_with("||")) << all[i];
  closeAll();
  cli(import, &code);
  EXPECT_NE(errors().find("stored 0, already stored 3"), std::string::npos) << errors();
}

// A folder that takes no writes (a read-only medium, in a mount namespace of
// the test's own where the system allows one): the table is read as it is,
// with no error.
TEST_F(EarlierUnsortedTableTest, InAReadOnlyFolderTheTableIsReadAsItIs) {
  int code = -1;
  RunCommand("unshare -rm true 2>/dev/null", &code);
  if (code != 0) GTEST_SKIP() << "no mount namespace";
  const std::string d = dir.path().string();
  WriteFileBytes(dir / "script.sh", "mount --bind " + d + " " + d + " && mount -o remount,bind,ro " + d +
                                        " || exit 3\n" + TARABUK_CLI + " --dir " + d +
                                        " --date-format d.M.yyyy dump unsorted 2>&1\n");
  const std::string out = RunCommand("unshare -rm sh " + (dir / "script.sh").string(), &code);
  if (code == 3) GTEST_SKIP() << "no read-only bind mount";
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(out.find("Chyba"), std::string::npos) << out;
  EXPECT_NE(out.find("sa dá len čítať"), std::string::npos) << out;
  EXPECT_EQ(out.find(kFingerprintField), std::string::npos) << out;
  EXPECT_NE(out.find("{\"recno\":4,\"OD\":\"Čestmír Ďurčo\""), std::string::npos) << out;
  EXPECT_TRUE(files() == before);
  EXPECT_FALSE(swapLeftOver());
}

// A start-up killed right after it made the marker of its swap, while this
// program's open waited for its lock: the open that then gets the lock must
// take the new file, or what it stores goes to the file the next open
// replaces.
TEST_F(EarlierUnsortedTableTest, AnOpenThatWaitedThroughAKilledSwapTakesTheNewFile) {
  // The swap as far as the kill let it come: the new file whole beside the old.
  reopen();
  closeAll();
  const std::string upgraded = ReadFileBytes(dir / "nezaradene.dbf");
  WriteFileBytes(dir / "nezaradene.dbf", before.dbf);
  WriteFileBytes(dir / "nezaradene.dbf.tmp", upgraded);

  TableCursor waiting(UnsortedTableDef());
  waiting.setFolder(dir.path());
  waiting.setTableName(kUnsortedTableName);
  std::thread opening;
  {
    // The start-up that has the table alone: it makes the marker and dies.
    File alone((dir / "nezaradene.dbf").string(), File::Mode::Read);
    ASSERT_TRUE(alone.tryLock(true));
    opening = std::thread([&] {
      try {
        waiting.open();
      } catch (const StoreError& e) {
        ADD_FAILURE() << e.what();
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    WriteFileBytes(dir / "nezaradene.pack", "");
  }
  opening.join();
  ASSERT_TRUE(waiting.isOpen());
  EXPECT_TRUE(waiting.hasField(kFingerprintField));
  add(waiting, {"Zuzana", "z@x.sk", "14.1.2003", "RE: Tlač faktúr", "uložené po čakaní"});
  waiting.close();

  reopen();
  unsorted->setFilterText("OD='Zuzana'");
  unsorted->setFiltered(true);
  EXPECT_EQ(unsorted->recordCount(), 1) << "the post stored after the wait is lost";
  EXPECT_FALSE(swapLeftOver());
}

}  // namespace
}  // namespace tarabuk::test
