// The files on disk: their layout when created, what opening leaves alone,
// the start-up pack, damaged files, and crashes in the middle of a write.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "store/binary_io.h"
#include "store/mdx_file.h"
#include "store/post_fixture.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/write_hold.h"
#include "util/cp1250.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

struct FileSet {
  std::string dbf, dbt, mdx;
};

FileSet snapshot(const TempDir& dir, const std::string& base) {
  return {ReadFileBytes(dir / (base + ".dbf")), ReadFileBytes(dir / (base + ".dbt")),
          ReadFileBytes(dir / (base + ".mdx"))};
}

ino_t inodeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_ino;
}

std::uint32_t u32(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8) |
         (static_cast<unsigned char>(s[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24);
}

TEST_F(PostTablesTest, MissingTablesAreCreatedAsDbaseFourWithTheirFieldsAndTags) {
  closeAll();
  struct Expect {
    std::string base;
    std::vector<std::string> fields;  // name, type, width
    std::vector<std::string> tags;
  };
  const Expect expected[] = {
      {"zaradene",
       {"OD C 20", "REPLY_TO C 25", "DATUM D 8", "VEC C 40", "SPRAVA M 10", "DISKUSIA C 20",
        "OBLUBENE L 1", "EVCIS F 20"},
       {"VEC", "DATUM", "OD", "DISKUSIA"}},
      {"nezaradene",
       {"OD C 20", "REPLY_TO C 25", "DATUM D 8", "VEC C 40", "SPRAVA M 10", "EVCIS F 20", "ODTLACOK C 16",
        "ID_SPRAVY C 16", "ODPOVED_NA C 64", "V_DISKUSII N 10"},
       {"DATUM", "VEC", "OD"}},
  };
  for (const auto& e : expected) {
    const FileSet f = snapshot(dir, e.base);
    ASSERT_GE(f.dbf.size(), 32u);
    EXPECT_EQ(static_cast<unsigned char>(f.dbf[0]), 0x8B) << e.base;
    EXPECT_EQ(u32(f.dbf, 4), 0u);
    EXPECT_EQ(f.dbf[28], 1) << "production index flag";
    EXPECT_EQ(static_cast<unsigned char>(f.dbf[29]), 0xC8) << "Windows-1250 driver";
    std::vector<std::string> fields;
    for (std::size_t at = 32; static_cast<unsigned char>(f.dbf[at]) != 0x0D; at += 32)
      fields.push_back(std::string(f.dbf.c_str() + at) + " " + f.dbf[at + 11] + " " +
                       std::to_string(static_cast<unsigned char>(f.dbf[at + 16])));
    EXPECT_EQ(fields, e.fields);
    EXPECT_EQ(f.dbt.size(), 512u);
    const MdxInfo mdx = readMdx(dir / (e.base + ".mdx"));
    std::vector<std::string> tags;
    for (const auto& t : mdx.tags) tags.push_back(t.name);
    EXPECT_EQ(tags, e.tags);
  }
}

TEST_F(PostTablesTest, ExistingTablesOpenUnchanged) {
  add(*sorted, {"a", "b", "1.1.2003", "Otázka", "text"});
  add(*unsorted, {"c", "d", "2.1.2003", "RE: Otázka", "odpoveď"});
  closeAll();
  const FileSet s0 = snapshot(dir, "zaradene"), u0 = snapshot(dir, "nezaradene");
  reopen();
  EXPECT_EQ(sorted->recordCount(), 1);
  EXPECT_EQ(unsorted->recordCount(), 1);
  closeAll();
  const FileSet s1 = snapshot(dir, "zaradene"), u1 = snapshot(dir, "nezaradene");
  EXPECT_EQ(s1.dbf, s0.dbf);
  EXPECT_EQ(s1.dbt, s0.dbt);
  EXPECT_EQ(s1.mdx, s0.mdx);
  EXPECT_EQ(u1.dbf, u0.dbf);
  EXPECT_EQ(u1.dbt, u0.dbt);
  EXPECT_EQ(u1.mdx, u0.mdx);
}

// Texts read back whole whatever their size: short ones come in one read
// with their header, longer ones in two.
TEST_F(PostTablesTest, TextsOfEverySizeReadBackWhole) {
  const std::size_t sizes[] = {1, 503, 504, 505, 8183, 8184, 8185, 9000, 40000};
  auto textOf = [](std::size_t n) {
    std::string t(n, ' ');
    for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return t;
  };
  for (const auto n : sizes) add(*unsorted, {"a", "b", "1.1.2003", "v", textOf(n)});
  reopen();
  unsorted->first();
  for (const auto n : sizes) {
    EXPECT_EQ(unsorted->fieldText("SPRAVA"), textOf(n)) << n;
    unsorted->next();
  }
}

TEST_F(PostTablesTest, StartUpPacksTheSortedTableOnly) {
  // Rewriting a text leaves its old blocks unused in both memo files.
  for (auto* c : {sorted.get(), unsorted.get()}) {
    add(*c, {"a", "b", "1.1.2003", "prvá", std::string(2000, 'a')});
    add(*c, {"a", "b", "1.1.2003", "druhá", "krátky"});
    c->first();
    c->edit();
    c->setFieldText("SPRAVA", std::string(1500, 'b'));
    c->post();
  }
  closeAll();
  const auto sortedMemo = fs::file_size(dir / "zaradene.dbt");
  const auto unsortedMemo = fs::file_size(dir / "nezaradene.dbt");
  reopen();
  EXPECT_LT(fs::file_size(dir / "zaradene.dbt"), sortedMemo);
  EXPECT_EQ(fs::file_size(dir / "nezaradene.dbt"), unsortedMemo);
  for (auto* c : {sorted.get(), unsorted.get()}) {
    c->first();
    EXPECT_EQ(c->fieldText("SPRAVA"), std::string(1500, 'b'));
    EXPECT_EQ(c->fieldNumber("EVCIS"), 1);
    c->next();
    EXPECT_EQ(c->fieldText("SPRAVA"), W("krátky"));
    EXPECT_EQ(c->fieldNumber("EVCIS"), 2);
  }
  EXPECT_EQ(readMdx(dir / "zaradene.mdx").tags[0].records, (std::vector<std::uint32_t>{2, 1}));
}

// A pack copies each text as the form of the file gives it; a text that
// another tool stored the dBASE III way in our file comes out in ours.
TEST_F(PostTablesTest, APackKeepsTextsStoredTheOldWay) {
  add(*sorted, {"a", "", "1.1.2003", "prvá", "prvý"});
  add(*sorted, {"b", "", "1.1.2003", "druhá", "druhý"});
  sorted->edit();
  sorted->setFieldText("SPRAVA", W("nový druhý"));
  sorted->post();
  closeAll();
  std::string dbt = ReadFileBytes(dir / "zaradene.dbt");
  ASSERT_EQ(dbt.size(), 4u * 512);
  const std::string old = W("stará forma") + "\x1A\x1A";
  dbt.replace(512, 512, old + std::string(512 - old.size(), '\0'));
  WriteFileBytes(dir / "zaradene.dbt", dbt);
  reopen();  // packs away the first text of the second record
  dbt = ReadFileBytes(dir / "zaradene.dbt");
  EXPECT_EQ(dbt.size(), 3u * 512);
  EXPECT_EQ(u32(dbt, 0), 3u);
  EXPECT_EQ(dbt.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));
  sorted->first();
  EXPECT_EQ(sorted->fieldText("SPRAVA"), W("stará forma"));
  sorted->next();
  EXPECT_EQ(sorted->fieldText("SPRAVA"), W("nový druhý"));
}

// A pack rewrites the memo file only when blocks lie unused, also when a
// text fills its last block to the byte.
TEST_F(PostTablesTest, StartUpRewritesTheMemoFileOnlyForUnusedBlocks) {
  auto inode = [&](const char* name) { return inodeOf(dir / name); };
  // With its block header and terminator, 503 bytes fill one block.
  for (const std::size_t length : {503u, 504u, 1015u, 1016u}) {
    closeAll();
    for (const char* ext : {".dbf", ".dbt", ".mdx"}) fs::remove(dir / (std::string("zaradene") + ext));
    reopen();
    const std::string text(length, 't');
    add(*sorted, {"a", "", "1.1.2003", "prvá", text});
    add(*sorted, {"b", "", "1.1.2003", "druhá", "krátky"});
    closeAll();
    const auto before = inode("zaradene.dbt");
    reopen();
    EXPECT_EQ(inode("zaradene.dbt"), before) << length;
    sorted->next();
    sorted->edit();
    sorted->setFieldText("SPRAVA", W("iný"));
    sorted->post();
    closeAll();
    const auto grown = fs::file_size(dir / "zaradene.dbt");
    reopen();
    EXPECT_LT(fs::file_size(dir / "zaradene.dbt"), grown) << length;
    sorted->first();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), text) << length;
    sorted->next();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), W("iný")) << length;
  }
}

// The last eight bytes of the memo file's header are our stamp: "TARABUKC"
// while no block has been left unused since the last pack, "TARABUKU" once
// one may have been. The start-up looks through every text only where the
// stamp says so or is missing (a file of another tool or an older version);
// in a compact one only past the last text, where a crash leaves a text
// whose record never came. After the start-up the file is stamped compact.
TEST_F(PostTablesTest, TheMemoStampSaysWhetherTheStartUpLooksForUnusedBlocks) {
  add(*sorted, {"a", "", "1.1.2003", "prvá", std::string(700, 'a')});
  add(*sorted, {"b", "", "1.1.2003", "druhá", "krátky"});
  closeAll();
  const std::string compactDbf = ReadFileBytes(dir / "zaradene.dbf");
  const std::string compact = ReadFileBytes(dir / "zaradene.dbt");
  ASSERT_EQ(compact.substr(504, 8), "TARABUKC");
  reopen();
  sorted->first();
  sorted->edit();
  sorted->setFieldText("SPRAVA", W("iný"));  // goes after the last text
  sorted->post();
  closeAll();
  const std::string wastedDbf = ReadFileBytes(dir / "zaradene.dbf");
  const std::string wasted = ReadFileBytes(dir / "zaradene.dbt");
  ASSERT_EQ(wasted.substr(504, 8), "TARABUKU");
  auto stamped = [](std::string dbt, const std::string& stamp) { return dbt.replace(504, 8, stamp); };
  std::string crashed = compact;
  crashed += std::string("\xFF\xFF\x08\x00\x0E\x00\x00\x00sirota\x1F", 15) + std::string(512 - 15, '\0');
  ASSERT_EQ(u32(crashed, 0), 4u);
  crashed[0] = '\x05';
  const std::string none(8, '\0');
  struct Case {
    const char* what;
    const std::string& dbf;
    std::string dbt;
    bool packed;
  } cases[] = {
      {"compact", compactDbf, compact, false},
      {"unused blocks, no stamp", wastedDbf, stamped(wasted, none), true},
      {"no unused block, no stamp", compactDbf, stamped(compact, none), false},
      {"unused blocks, stamped maybe", wastedDbf, wasted, true},
      {"no unused block, stamped maybe", compactDbf, stamped(compact, "TARABUKU"), false},
      {"unused blocks, stamped compact", wastedDbf, stamped(wasted, "TARABUKC"), false},
      {"a text after the last record's, stamped compact", compactDbf, crashed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "zaradene.dbf", c.dbf);
    WriteFileBytes(dir / "zaradene.dbt", c.dbt);
    const auto inode = inodeOf(dir / "zaradene.dbt");
    reopen();
    const std::string after = ReadFileBytes(dir / "zaradene.dbt");
    EXPECT_EQ(after.substr(504, 8), "TARABUKC");
    if (c.packed) {
      EXPECT_LT(after.size(), c.dbt.size());
    } else {
      EXPECT_EQ(inodeOf(dir / "zaradene.dbt"), inode);
      EXPECT_EQ(after, stamped(c.dbt, "TARABUKC"));
    }
    sorted->first();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), &c.dbf == &compactDbf ? std::string(700, 'a') : W("iný"));
    sorted->next();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), W("krátky"));
    closeAll();
  }
}

// A large memo file is written anew only once its unused blocks take a third
// of it, as a rewrite copies every text. Until then the start-up counts
// them into the stamp ("TARABUKK" after the count), so the next start need
// not look through the texts, and cuts off what lies after the last text.
TEST_F(PostTablesTest, ALargeMemoFileIsWrittenAnewOnlyWhenAThirdIsUnused) {
  constexpr int kTexts = 40;
  constexpr std::size_t kBlocksEach = 1000;  // over 16 MB in all
  const auto text = [](int n) { return std::string(kBlocksEach * 512 - 9, static_cast<char>('a' + n % 26)); };
  for (int i = 0; i < kTexts; ++i) add(*sorted, {"od", "", "1.1.2003", "vec " + std::to_string(i), text(i)});
  const auto replace = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      sorted->moveTo(i);
      sorted->edit();
      sorted->setFieldText("SPRAVA", text(i + 1));
      sorted->post();
    }
  };
  const auto dbt = dir / "zaradene.dbt";
  const auto stampOf = [&] { return ReadFileBytes(dbt).substr(500, 12); };
  const std::string counted3000 = std::string("\xB8\x0B\0\0", 4) + "TARABUKK";
  replace(0, 3);
  closeAll();
  auto inode = inodeOf(dbt);
  const auto size = fs::file_size(dbt);
  reopen();
  EXPECT_EQ(inodeOf(dbt), inode);
  EXPECT_EQ(fs::file_size(dbt), size);
  EXPECT_EQ(stampOf(), counted3000);
  // A text whose record never came, after the last one: cut off.
  closeAll();
  {
    std::string bytes = ReadFileBytes(dbt);
    bytes += std::string("\xFF\xFF\x08\x00\x0E\x00\x00\x00sirota\x1F", 15) + std::string(512 - 15, '\0');
    WriteFileBytes(dbt, bytes);
  }
  inode = inodeOf(dbt);
  reopen();
  EXPECT_EQ(inodeOf(dbt), inode);
  EXPECT_EQ(fs::file_size(dbt), size);
  EXPECT_EQ(stampOf(), counted3000);
  // Once a third is unused, every text is copied anew.
  replace(3, 23);
  closeAll();
  reopen();
  EXPECT_NE(inodeOf(dbt), inode);
  EXPECT_EQ(fs::file_size(dbt), (1 + kTexts * kBlocksEach) * 512);
  EXPECT_EQ(stampOf().substr(4), "TARABUKC");
  for (int i = 0; i < kTexts; ++i) {
    sorted->moveTo(i);
    ASSERT_EQ(sorted->fieldText("SPRAVA"), i < 23 ? text(i + 1) : text(i)) << i;
  }
}

TEST_F(PostTablesTest, PackNeedsAnOpenExclusiveTable) {
  try {
    sorted->PackTable();
    FAIL();
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Table must be opened exclusively to pack");
  }
  sorted->close();
  try {
    sorted->PackTable();
    FAIL();
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Table must be opened to pack");
  }
}

// After the start-up pack the sorted table is shared again: another program
// opens it and sees what this one writes, and cannot have it alone.
TEST_F(PostTablesTest, AfterTheStartUpPackTheSortedTableIsShared) {
  add(*sorted, {"a", "b", "1.1.2003", "x", "y"});
  reopen();
  ASSERT_FALSE(sorted->exclusive());
  TableCursor other(SortedTableDef());
  other.setFolder(dir.path());
  other.setTableName(kSortedTableName);
  EXPECT_FALSE(other.ExclusiveTable());
  other.setSharedOpenWait(0.1);
  ASSERT_NO_THROW(other.open());
  add(*sorted, {"c", "d", "2.1.2003", "z", "w"});
  other.setIndexName("VEC");  // a new set reloads what others appended
  EXPECT_EQ(other.recordCount(), 2);
}

TEST_F(PostTablesTest, ATableHeldByAnotherProgramIsNotPackedAndStartUpGoesOn) {
  add(*sorted, {"a", "b", "1.1.2003", "x", "y"});
  closeAll();
  const int fd = ::open((dir / "zaradene.dbf").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  TableCursor probe(SortedTableDef());
  probe.setFolder(dir.path());
  probe.setTableName(kSortedTableName);
  EXPECT_FALSE(probe.ExclusiveTable());
  reopen();
  EXPECT_EQ(sorted->recordCount(), 1);
  closeAll();
  ::flock(fd, LOCK_UN);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  TableCursor shared(SortedTableDef());
  shared.setFolder(dir.path());
  shared.setTableName(kSortedTableName);
  shared.setSharedOpenWait(0.1);
  EXPECT_THROW(shared.open(), StoreError);
  // A shared open waits for a short sole use, as the start-up pack of a
  // program started at the same moment.
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::flock(fd, LOCK_UN);
  });
  shared.setSharedOpenWait(5);
  EXPECT_NO_THROW(shared.open());
  release.join();
  ::close(fd);
}

// Each kind of damage to the table's own structure: the open fails with a
// message that names the file, and the files are left exactly as they were.
// (A damaged text is no reason to refuse the table: see memo_damage_test.)
TEST_F(PostTablesTest, DamagedFilesGiveAClearErrorAndAreNotWritten) {
  add(*unsorted, {"a", "b", "1.1.2003", "x", "text"});
  add(*unsorted, {"a", "b", "2.1.2003", "y", "text"});
  closeAll();
  const FileSet good = snapshot(dir, "nezaradene");
  struct Damage {
    const char* what;
    const char* file;  // the file the message must name
    std::function<void(FileSet&)> apply;
  };
  const std::vector<Damage> damages = {
      {"cut inside the header", "nezaradene.dbf", [](FileSet& f) { f.dbf.resize(20); }},
      {"cut inside the fields", "nezaradene.dbf", [](FileSet& f) { f.dbf.resize(100); }},
      {"empty table file", "nezaradene.dbf", [](FileSet& f) { f.dbf.clear(); }},
      {"count runs past the end", "nezaradene.dbf",
       [](FileSet& f) { f.dbf[4] = 50; }},
      {"not a table at all", "nezaradene.dbf",
       [](FileSet& f) { f.dbf = "From: someone\r\nSubject: hello\r\n\r\nThis is mail, not a table.\r\n"; }},
      {"record length that does not fit the fields", "nezaradene.dbf",
       [](FileSet& f) { f.dbf[10] = 7; }},
      {"unknown field type", "nezaradene.dbf", [](FileSet& f) { f.dbf[32 + 11] = 'X'; }},
      // Well-formed tables, but not with our fields: each column is read by its type.
      {"VEC declared a number", "nezaradene.dbf", [](FileSet& f) { f.dbf[32 + 3 * 32 + 11] = 'N'; }},
      {"DATUM declared text", "nezaradene.dbf", [](FileSet& f) { f.dbf[32 + 2 * 32 + 11] = 'C'; }},
      {"SPRAVA declared logical", "nezaradene.dbf", [](FileSet& f) { f.dbf[32 + 4 * 32 + 11] = 'L'; }},
      {"widths of OD and REPLY_TO shifted", "nezaradene.dbf",
       [](FileSet& f) { f.dbf[32 + 16] = 19; f.dbf[32 + 32 + 16] = 26; }},
      {"EVCIS renamed", "nezaradene.dbf", [](FileSet& f) { f.dbf[32 + 5 * 32] = 'X'; }},
      {"missing memo file", "nezaradene.dbt", [](FileSet& f) { f.dbt = "<missing>"; }},
  };
  for (const auto& d : damages) {
    FileSet f = good;
    d.apply(f);
    WriteFileBytes(dir / "nezaradene.dbf", f.dbf);
    if (f.dbt == "<missing>")
      fs::remove(dir / "nezaradene.dbt");
    else
      WriteFileBytes(dir / "nezaradene.dbt", f.dbt);
    TableCursor c(UnsortedTableDef());
    c.setFolder(dir.path());
    c.setTableName(kUnsortedTableName);
    try {
      c.open();
      // A damaged memo may only show when that text is read.
      for (c.first(); !c.eof(); c.next()) c.fieldText("SPRAVA");
      ADD_FAILURE() << d.what << ": no error";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find(d.file), std::string::npos) << d.what << ": " << e.what();
    }
    c.close();
    EXPECT_EQ(ReadFileBytes(dir / "nezaradene.dbf"), f.dbf) << d.what;
    if (f.dbt != "<missing>") {
      EXPECT_EQ(ReadFileBytes(dir / "nezaradene.dbt"), f.dbt) << d.what;
    }
  }
}

// A missing or stale index file is rebuilt in memory, and written anew when
// the table closes, also after a mere reading: other tools find every record
// in it. The next post keeps it current.
TEST_F(PostTablesTest, MissingOrStaleIndexFileIsRebuilt) {
  add(*unsorted, {"b", "", "1.1.2003", "b", ""});
  add(*unsorted, {"a", "", "1.1.2003", "a", ""});
  closeAll();
  for (const char* state : {"<missing>", "garbage"}) {
    SCOPED_TRACE(state);
    if (std::string(state) == "<missing>")
      fs::remove(dir / "nezaradene.mdx");
    else
      WriteFileBytes(dir / "nezaradene.mdx", state);
    reopen();
    unsorted->setIndexName("VEC");
    EXPECT_EQ(selected(*unsorted), (std::vector<int>{2, 1}));
    closeAll();
    EXPECT_EQ(readMdx(dir / "nezaradene.mdx").tags[1].records, (std::vector<std::uint32_t>{2, 1}));
  }
  reopen();
  add(*unsorted, {"0", "", "1.1.2003", "0", ""});
  closeAll();
  EXPECT_EQ(readMdx(dir / "nezaradene.mdx").tags[1].records, (std::vector<std::uint32_t>{3, 2, 1}));
}

// A record written past the header's count by a program that was killed
// before it counted the record: other dBASE tools that go by the file's size
// would show it, so the open drops it and every tool sees the same table.
TEST_F(PostTablesTest, ARecordPastTheCountIsDroppedAtOpen) {
  add(*unsorted, {"a", "x@y", "1.1.2003", "prvá", "1"});
  add(*unsorted, {"b", "x@y", "2.1.2003", "druhá", "2"});
  closeAll();
  const std::string good = ReadFileBytes(dir / "nezaradene.dbf");
  const std::size_t recordLength = static_cast<unsigned char>(good[10]) | (static_cast<unsigned char>(good[11]) << 8);
  const std::string record = good.substr(good.size() - 1 - recordLength, recordLength);
  for (const std::string& tail : {record + "\x1A", record, record.substr(0, 30)}) {
    WriteFileBytes(dir / "nezaradene.dbf", good.substr(0, good.size() - 1) + tail);
    reopen();
    EXPECT_EQ(unsorted->recordCount(), 2);
    EXPECT_EQ(ReadFileBytes(dir / "nezaradene.dbf"), good);
    EXPECT_EQ(add(*unsorted, {"c", "x@y", "3.1.2003", "tretia", "3"}), 3);
    closeAll();
    reopen();
    unsorted->setFiltered(true);
    unsorted->setFilterText("EVCIS=3");
    EXPECT_EQ(unsorted->fieldText("OD"), "c");
    closeAll();
    WriteFileBytes(dir / "nezaradene.dbf", good);
  }
}

// Two programs with the table open: each post goes after the records the
// other appended, whose texts stay theirs; a new view shows both.
TEST_F(PostTablesTest, TwoWritersAppendAfterEachOther) {
  TableCursor other(UnsortedTableDef());
  openAsOther(other, kUnsortedTableName);
  std::vector<std::string> texts;
  for (int i = 0; i < 6; ++i) {
    TableCursor& c = i % 3 == 0 ? other : *unsorted;
    texts.push_back(std::string(static_cast<std::size_t>(100 + 300 * i), static_cast<char>('a' + i)));
    EXPECT_EQ(add(c, {"od", "x@y", std::to_string(i + 1) + ".1.2003", "vec " + std::to_string(i), texts.back()}), i + 1);
  }
  other.setFiltered(false);
  EXPECT_EQ(other.recordCount(), 6);
  other.close();
  closeAll();
  reopen();
  ASSERT_EQ(unsorted->recordCount(), 6);
  int n = 0;
  for (unsorted->first(); !unsorted->eof(); unsorted->next(), ++n) {
    EXPECT_EQ(unsorted->fieldText("SPRAVA"), texts[static_cast<std::size_t>(n)]);
    EXPECT_EQ(unsorted->fieldNumber("EVCIS"), n + 1);
  }
}

// A long command holds the header locks across its writes: it first takes
// in what another program appended, and gives the locks back often enough
// that the other program's write, waiting meanwhile, gets in.
TEST_F(PostTablesTest, HeldWritesComeAfterOthersAndLetThemIn) {
  TableCursor other(UnsortedTableDef());
  openAsOther(other, kUnsortedTableName);
  add(other, {"o", "x@y", "1.1.2003", "other 1", "first"});
  std::atomic<bool> otherDone{false};
  std::thread otherWriter;
  {
    WriteHold hold{sorted.get(), unsorted.get()};
    EXPECT_EQ(add(*unsorted, {"u", "x@y", "2.1.2003", "ours 1", "second"}), 2);
    otherWriter = std::thread([&] {
      add(other, {"o", "x@y", "3.1.2003", "other 2", "third"});
      otherDone = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int ours = 0;
    while (!otherDone && std::chrono::steady_clock::now() < until) {
      hold.yieldLock();
      unsorted->setFilterText("EVCIS=2");
      unsorted->setFiltered(true);
      unsorted->edit();
      unsorted->setFieldText("OD", "u" + std::to_string(++ours % 10));
      unsorted->post();
    }
    EXPECT_TRUE(otherDone);
  }
  otherWriter.join();
  EXPECT_EQ(add(*unsorted, {"u", "x@y", "4.1.2003", "ours 2", "fourth"}), 4);
  other.close();
  closeAll();
  reopen();
  std::vector<std::string> texts;
  for (unsorted->first(); !unsorted->eof(); unsorted->next()) texts.push_back(unsorted->fieldText("SPRAVA"));
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "third", "fourth"}));
}

// Two programs change one record: each change stays, the other's too.
TEST_F(PostTablesTest, TwoWritersChangingOneRecordKeepBothChanges) {
  add(*sorted, {"a", "x@y", "1.1.2003", "otázka", "otázka"});
  TableCursor other(SortedTableDef());
  openAsOther(other, kSortedTableName);
  sorted->first();
  sorted->edit();
  sorted->setFieldText("SPRAVA", W("celkom iný text"));
  sorted->post();
  other.first();  // still holds the record as it was
  other.edit();
  other.setFieldBool("OBLUBENE", true);
  other.post();
  EXPECT_EQ(other.fieldText("SPRAVA"), W("celkom iný text"));
  // The old text lies unused, as the memo file says; the other's new texts
  // and next-free pointers, also held ones, keep that mark.
  {
    WriteHold hold{&other};
    add(other, {"b", "x@y", "2.1.2003", "druhá", std::string(900, 'b')});
  }
  EXPECT_EQ(ReadFileBytes(dir / "zaradene.dbt").substr(504, 8), "TARABUKU");
  other.close();
  closeAll();
  reopen();
  sorted->first();
  EXPECT_EQ(sorted->fieldText("SPRAVA"), W("celkom iný text"));
  EXPECT_TRUE(sorted->fieldBool("OBLUBENE"));
  EXPECT_EQ(sorted->fieldText("VEC"), W("otázka"));
}

// While writes are held the memo file's next-free pointer is written once at
// the end. Files as a crash in the middle leaves them (copied then) open with
// every text, and new texts go after them; the header is right once the
// hold ends.
TEST_F(PostTablesTest, HeldWritesPutTheMemoPointerRightAtTheEnd) {
  auto headerPointer = [](const fs::path& folder) {
    unsigned char h[4] = {};
    File f((folder / "nezaradene.dbt").string(), File::Mode::Read);
    f.readAt(0, h, 4);
    return GetU32(h);
  };
  add(*unsorted, {"a", "x@y", "1.1.2003", "v", std::string(700, 'a')});
  const std::uint32_t before = headerPointer(dir.path());
  TempDir crashed;
  {
    WriteHold hold{sorted.get(), unsorted.get()};
    for (int i = 0; i < 3; ++i) add(*unsorted, {"b", "x@y", "2.1.2003", "v", std::string(900, 'b' + i)});
    EXPECT_EQ(headerPointer(dir.path()), before);
    for (const char* name : {"nezaradene.dbf", "nezaradene.dbt", "zaradene.dbf", "zaradene.dbt"})
      fs::copy_file(dir.path() / name, crashed.path() / name);
  }
  EXPECT_EQ(headerPointer(dir.path()), unsorted->table()->memoFile().nextFreeBlock());
  EXPECT_GT(headerPointer(dir.path()), before);

  TableCursor s(SortedTableDef()), u(UnsortedTableDef());
  OpenPostTables(s, u, crashed.path());
  add(u, {"c", "x@y", "3.1.2003", "v", std::string(600, 'z')});
  std::vector<std::string> texts;
  for (u.first(); !u.eof(); u.next()) texts.push_back(u.fieldText("SPRAVA"));
  EXPECT_EQ(texts, (std::vector<std::string>{std::string(700, 'a'), std::string(900, 'b'), std::string(900, 'c'),
                                             std::string(900, 'd'), std::string(600, 'z')}));
}

// An index file counts as current only when it is this table's: one copied
// from the same table of another folder, with the same tags and count but
// other records, is rebuilt and written with the next post.
TEST_F(PostTablesTest, AnotherTablesIndexFileIsNotTakenAsCurrent) {
  add(*unsorted, {"b", "", "1.1.2003", "b", ""});
  add(*unsorted, {"a", "", "1.1.2003", "a", ""});
  closeAll();
  TempDir other;
  {
    TableCursor s(SortedTableDef()), u(UnsortedTableDef());
    OpenPostTables(s, u, other.path());
    add(u, {"a", "", "1.1.2003", "a", ""});
    add(u, {"c", "", "1.1.2003", "c", ""});
  }
  ASSERT_EQ(readMdx(other / "nezaradene.mdx").tags[1].records, (std::vector<std::uint32_t>{1, 2}));
  fs::copy_file(other / "nezaradene.mdx", dir / "nezaradene.mdx", fs::copy_options::overwrite_existing);
  reopen();
  EXPECT_FALSE(unsorted->table()->indexFileCurrent());
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{1, 2}));
  add(*unsorted, {"0", "", "1.1.2003", "0", ""});
  closeAll();
  EXPECT_EQ(readMdx(dir / "nezaradene.mdx").tags[1].records, (std::vector<std::uint32_t>{3, 2, 1}));
  reopen();
  EXPECT_TRUE(unsorted->table()->indexFileCurrent());
}

// A post writes the text blocks, then the memo header, then the record, then
// the record count. Whatever prefix of that reaches the disk, every record
// posted before is there, whole.
TEST_F(PostTablesTest, ACrashDuringAPostLosesNoEarlierRecord) {
  add(*unsorted, {"a", "x@y", "1.1.2003", "prvá", std::string(700, 'p')});
  add(*unsorted, {"b", "x@y", "2.1.2003", "druhá", "druhý text"});
  unsorted->flush();
  const FileSet before = snapshot(dir, "nezaradene");
  add(*unsorted, {"c", "x@y", "3.1.2003", "tretia", std::string(1200, 't')});
  closeAll();
  const FileSet after = snapshot(dir, "nezaradene");
  ASSERT_GT(after.dbt.size(), before.dbt.size());
  ASSERT_GT(after.dbf.size(), before.dbf.size());

  auto check = [&](const FileSet& state, int expectedCount, const std::string& what) {
    WriteFileBytes(dir / "nezaradene.dbf", state.dbf);
    WriteFileBytes(dir / "nezaradene.dbt", state.dbt);
    TableCursor c(UnsortedTableDef());
    c.setFolder(dir.path());
    c.setTableName(kUnsortedTableName);
    ASSERT_NO_THROW(c.open()) << what;
    ASSERT_EQ(c.recordCount(), expectedCount) << what;
    c.first();
    EXPECT_EQ(c.fieldText("SPRAVA"), std::string(700, 'p')) << what;
    c.next();
    EXPECT_EQ(c.fieldText("SPRAVA"), W("druhý text")) << what;
    // The next post after the crash works and does not damage them.
    EXPECT_EQ(add(c, {"d", "x@y", "4.1.2003", "štvrtá", "nový"}), expectedCount + 1) << what;
    c.close();
    c.open();
    c.first();
    EXPECT_EQ(c.fieldText("SPRAVA"), std::string(700, 'p')) << what;
    c.setFiltered(true);
    c.setFilterText("EVCIS=" + std::to_string(expectedCount + 1));
    EXPECT_EQ(c.fieldText("SPRAVA"), W("nový")) << what;
  };
  // Text blocks partly or wholly written, the memo header not yet.
  for (std::size_t n = before.dbt.size(); n <= after.dbt.size(); n += 256) {
    FileSet s = before;
    s.dbt = after.dbt.substr(0, n);
    s.dbt.replace(0, 4, before.dbt.substr(0, 4));
    check(s, 2, "memo cut at " + std::to_string(n));
  }
  // The memo complete, the record partly or wholly written, the count not yet.
  for (std::size_t n = before.dbf.size() - 1; n <= after.dbf.size(); ++n) {
    FileSet s = after;
    s.dbf = after.dbf.substr(0, n);
    s.dbf.replace(0, 32, before.dbf.substr(0, 32));
    check(s, 2, "record cut at " + std::to_string(n));
  }
  check(after, 3, "all written");
}

TEST_F(PostTablesTest, ACrashDuringAPackLosesNothing) {
  add(*sorted, {"a", "", "1.1.2003", "prvá", std::string(2000, 'a')});
  add(*sorted, {"b", "", "1.1.2003", "druhá", "druhý"});
  sorted->first();
  sorted->edit();
  sorted->setFieldText("SPRAVA", "kratsi");
  sorted->post();
  closeAll();
  const FileSet old = snapshot(dir, "zaradene");
  reopen();  // packs
  closeAll();
  const FileSet packed = snapshot(dir, "zaradene");
  ASSERT_LT(packed.dbt.size(), old.dbt.size());
  auto expectIntact = [&](const std::string& what) {
    reopen();
    ASSERT_EQ(sorted->recordCount(), 2) << what;
    sorted->first();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), "kratsi") << what;
    sorted->next();
    EXPECT_EQ(sorted->fieldText("SPRAVA"), W("druhý")) << what;
    closeAll();
  };
  auto restore = [&](const FileSet& f) {
    WriteFileBytes(dir / "zaradene.dbf", f.dbf);
    WriteFileBytes(dir / "zaradene.dbt", f.dbt);
  };
  // New files half written, no marker yet: they are dropped.
  restore(old);
  WriteFileBytes(dir / "zaradene.dbf.tmp", packed.dbf.substr(0, packed.dbf.size() / 2));
  WriteFileBytes(dir / "zaradene.dbt.tmp", packed.dbt.substr(0, 700));
  expectIntact("before the marker");
  EXPECT_FALSE(fs::exists(dir / "zaradene.dbf.tmp"));
  // Marker written, the memo file renamed, the table file not yet: finished.
  restore(old);
  WriteFileBytes(dir / "zaradene.dbt", packed.dbt);
  WriteFileBytes(dir / "zaradene.dbf.tmp", packed.dbf);
  WriteFileBytes(dir / "zaradene.pack", "");
  expectIntact("between the renames");
  EXPECT_FALSE(fs::exists(dir / "zaradene.pack"));
}

// The orders of a current index file are taken as they stand, so the first
// view after opening needs no sort; later posts still find their places. A
// file whose tag does not hold every record once is never taken.
TEST_F(PostTablesTest, TheFirstViewTakesItsOrderFromACurrentIndexFile) {
  for (const char* vec : {"chata", "hrad", "čaj", "cesta", "Auto"}) add(*unsorted, {"x", "", "1.1.2003", vec, ""});
  closeAll();
  reopen();
  unsorted->setIndexName("VEC");
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{5, 4, 3, 2, 1}));  // Auto cesta čaj hrad chata
  add(*unsorted, {"x", "", "1.1.2003", "dom", ""});
  unsorted->first();
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{5, 4, 3, 6, 2, 1}));

  closeAll();
  // The same tags and counts, but one record twice and one missing.
  MdxInfo info = readMdx(dir / "nezaradene.mdx", true);
  std::vector<MdxTag> tags;
  for (const auto& t : info.tags) {
    MdxTag tag{t.name, t.expression, t.keyType, t.keyLength, {}};
    for (std::size_t i = 0; i < t.records.size(); ++i) tag.keys.push_back({t.keys[i], t.records[i]});
    tags.push_back(std::move(tag));
  }
  tags[1].keys[1].record = tags[1].keys[0].record;
  writeMdx(dir / "nezaradene.mdx", "nezaradene", tags);
  reopen();
  unsorted->setIndexName("VEC");
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{5, 4, 3, 6, 2, 1}));
}

// An index file whose keys were checked notes the table file as it was
// then, and the next open takes its orders without the check while the
// table file shows the same. A write that changes the table file, by any
// tool, makes the open check the keys again; a table written in the last
// moments, or bytes that are no stamp, are never taken for one.
TEST_F(PostTablesTest, AStampedIndexFileIsTakenWithoutItsKeysCheckedWhileTheTableStaysAsItWas) {
  for (const char* vec : {"chata", "hrad", "Auto"}) add(*unsorted, {"x", "", "1.1.2003", vec, ""});
  closeAll();
  const fs::path dbf = dir / "nezaradene.dbf", mdx = dir / "nezaradene.mdx";
  // Written just now: too fresh to be vouched for.
  reopen();
  EXPECT_TRUE(unsorted->table()->indexFileCurrent());
  closeAll();
  EXPECT_FALSE(readMdxStamp(mdx));
  const auto past = fs::file_time_type::clock::now() - std::chrono::seconds(10);
  fs::last_write_time(dbf, past);
  fs::last_write_time(mdx, past + std::chrono::seconds(5));
  reopen();
  closeAll();
  ASSERT_TRUE(readMdxStamp(mdx));
  EXPECT_EQ(fs::last_write_time(mdx), past + std::chrono::seconds(5)) << "the stamp keeps the file's time";
  reopen();
  unsorted->setIndexName("VEC");
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{3, 2, 1}));  // Auto hrad chata
  closeAll();

  // Another tool renames "Auto" to "Zuto" in place, leaving the size and
  // the counts: the time shows the change, the keys are checked, and the
  // order is made from the records.
  {
    std::string bytes = ReadFileBytes(dbf);
    const auto at = bytes.find("Auto");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, "Zuto");
    WriteFileBytes(dbf, bytes);
  }
  fs::last_write_time(mdx, fs::last_write_time(dbf) + std::chrono::seconds(1));
  reopen();
  EXPECT_FALSE(unsorted->table()->indexFileCurrent());
  unsorted->setIndexName("VEC");
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{2, 1, 3}));  // hrad chata Zuto
  closeAll();

  // Bytes in the stamp's place that do not check are no stamp.
  const std::string before = ReadFileBytes(mdx);
  std::string bytes = before;
  bytes.replace(64, 8, "TARABUK1");
  bytes[80] ^= 1;
  WriteFileBytes(mdx, bytes);
  EXPECT_FALSE(readMdxStamp(mdx));
}

// The unsorted table's test of the attached marker is made as its records are
// read, so the first view of unsorted posts reads no text again; it follows
// the posts attached and added afterwards like any test the filters cache.
TEST_F(PostTablesTest, TheAttachedMarkerIsTestedAsTheRecordsAreRead) {
  add(*unsorted, {"a", "*", "1.1.2003", "a", ""});
  add(*unsorted, {"b", "b@x.sk", "1.1.2003", "b", ""});
  add(*unsorted, {"c", "**", "1.1.2003", "c", ""});
  closeAll();
  reopen();
  const Table& t = *unsorted->table();
  const int slot = t.cachedTest(t.fieldIndex("REPLY_TO"), "*", false);
  ASSERT_GE(slot, 0);
  EXPECT_TRUE(t.cachedTestMatches(slot, 0));
  EXPECT_FALSE(t.cachedTestMatches(slot, 1));
  EXPECT_FALSE(t.cachedTestMatches(slot, 2));
  unsorted->setFilterText("not (REPLY_TO='*')");
  unsorted->setFiltered(true);
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{2, 3}));
  add(*unsorted, {"d", "*", "1.1.2003", "d", ""});
  unsorted->first();
  EXPECT_EQ(selected(*unsorted), (std::vector<int>{2, 3}));
}

// Replies appended one by one to the last discussion grow its text in place:
// no block is left unused, so the next start-up has nothing to pack, and a
// crash before the new length is written leaves the old text whole.
TEST_F(PostTablesTest, ATextThatGrowsAtTheEndOfTheMemoFileGrowsInPlace) {
  add(*sorted, {"a", "", "1.1.2003", "prvá", "otázka"});
  add(*sorted, {"b", "", "1.1.2003", "druhá", "otázka"});
  std::string text = W("otázka");
  std::string before, beforeLastReply;
  for (int reply = 0; reply < 6; ++reply) {
    sorted->flush();
    before = ReadFileBytes(dir / "zaradene.dbt");
    beforeLastReply = text;
    text += W("\r\n== Odpoveď ==\r\n") + std::string(300, static_cast<char>('a' + reply));
    sorted->edit();
    sorted->setFieldText("SPRAVA", text);
    sorted->post();
  }
  closeAll();
  const std::string after = ReadFileBytes(dir / "zaradene.dbt");
  // Header, the first text, then the grown one in the fewest blocks.
  EXPECT_EQ(after.size(), (2 + (text.size() + 9 + 511) / 512) * 512);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "zaradene.dbt").c_str(), &st), 0);
  const auto inode = st.st_ino;
  reopen();
  ASSERT_EQ(::stat((dir / "zaradene.dbt").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode);  // nothing to pack
  sorted->first();
  sorted->next();
  EXPECT_EQ(sorted->fieldText("SPRAVA"), text);
  closeAll();

  // The last reply's bytes written, its length and the next-free pointer not.
  std::string crashed = after;
  crashed.replace(0, 4, before.substr(0, 4));
  crashed.replace(1024 + 4, 4, before.substr(1024 + 4, 4));
  WriteFileBytes(dir / "zaradene.dbt", crashed);
  reopen();
  sorted->first();
  sorted->next();
  EXPECT_EQ(sorted->fieldText("SPRAVA"), beforeLastReply);
  sorted->first();
  EXPECT_EQ(sorted->fieldText("SPRAVA"), W("otázka"));
}

TEST(TableFileErrors, TheReasonIsSlovak) {
  const std::string missing = (std::filesystem::temp_directory_path() / "tarabuk-no-such-folder" / "zaradene.dbf").string();
  try {
    File file(missing, File::Mode::Read);
    ADD_FAILURE() << "a missing file opened";
  } catch (const StoreError& e) {
    const std::string text = cp1250ToUtf8(e.what());
    EXPECT_NE(text.find("zaradene.dbf: súbor alebo priečinok neexistuje"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tarabuk::test
