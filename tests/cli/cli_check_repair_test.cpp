// tarabuk-cli check and repair on damaged tables: what check reports and
// its exit status, and what repair keeps of every record, the copies it
// leaves, that check finds nothing afterwards and that other dBASE tools
// still read the tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "discussions/move_journal.h"
#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/post_fixture.h"
#include "store/table.h"
#include "util/cp1250.h"
#include "util/date.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

// Per record: "*" or " ", then every field as the table cursor shows it, in UTF-8.
using Rows = std::vector<std::vector<std::string>>;

Rows ReadRows(const fs::path& dir, const char* table, const TableDef& def) {
  TableCursor c(def);
  c.setFolder(dir);
  c.setTableName(table);
  c.open();
  const Table& t = *c.table();
  Rows rows;
  for (std::uint32_t r = 0; r < t.rowCount(); ++r) {
    std::vector<std::string> row{t.deleted(r) ? "*" : " "};
    for (std::size_t f = 0; f < t.fields().size(); ++f) row.push_back(cp1250ToUtf8(c.rowText(r, static_cast<int>(f))));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

DbfLayout LayoutOf(const fs::path& dbf) { return ReadDbfHeader(File(dbf.string(), File::Mode::Read)); }

const std::string kLongText = std::string(1500, 'd');  // four blocks with its header

class CheckRepairTest : public PostTablesTest {
protected:
  void SetUp() override {
    PostTablesTest::SetUp();
    add(*unsorted, {"Ján Novák", "jan@post.sk", "13.1.2003", "Tlač faktúr", "Ako vytlačiť faktúru?"});
    add(*unsorted, {"Peter Malý", "peter@t-com.sk", "14.1.2003", "RE: Tlač faktúr", std::string(700, 'p')});
    add(*unsorted, {"Šaňa Černý", "cerny@seznam.cz", "15.1.2003", "Sieť doma", "Wifi padá."});
    add(*unsorted, {"Ľuboš", "lubos@x.sk", "15.1.2003", "Odp: Sieť doma", "Reštartuj smerovač."});
    add(*unsorted, {"Eva Krátka", "eva@gmail.com", "16.1.2003", "Linux: ovládač pre skener", "Máte SANE?"});
    discussion("Ján Novák", "13.1.2003", "Tlač faktúr", "Účtovníctvo", "Ako vytlačiť faktúru?");
    discussion("Šaňa Černý", "15.1.2003", "Sieť doma", "Siete", "Wifi padá.");
    discussion("Eva Krátka", "16.1.2003", "Linux: ovládač pre skener", "Linux", kLongText);
    lastSortedBlock = sorted->table()->memoBlock(2, sorted->fieldIndex("SPRAVA"));
    closeAll();
    keep();
  }

  void discussion(const std::string& od, const std::string& datum, const std::string& vec, const std::string& folder,
                  const std::string& text) {
    discussionInto(*sorted, od, datum, vec, folder, text);
  }
  static void discussionInto(TableCursor& c, const std::string& od, const std::string& datum, const std::string& vec,
                             const std::string& folder, const std::string& text) {
    c.insert();
    c.setFieldText("OD", W(od));
    c.setFieldDateText("DATUM", datum);
    c.setFieldText("VEC", W(vec));
    c.setFieldText("DISKUSIA", W(folder));
    c.setFieldText("SPRAVA", W(text));
    PostWithRecordNumber(c, "EVCIS");
  }

  // The rows of both tables as they are now.
  void keep() {
    sortedRows = ReadRows(dir.path(), kSortedTableName, SortedTableDef());
    unsortedRows = ReadRows(dir.path(), kUnsortedTableName, UnsortedTableDef());
  }

  struct Run {
    int code;
    std::vector<std::string> out;
    std::string err;
  };
  Run cli(const std::string& command) {
    const fs::path err = dir.path().parent_path() / (dir.path().filename().string() + ".err");
    int code = -1;
    const std::string out =
        RunCommand(std::string(TARABUK_CLI) + " --dir '" + dir.path().string() + "' " + command + " 2>'" + err.string() + "'",
                   &code);
    Run r{code, Lines(out), ReadFileBytes(err)};
    fs::remove(err);
    return r;
  }

  // The times of the files as a program that closed the tables left them:
  // each index file written after its table. A damage written to a table
  // file afterwards makes its index file older, one the engine builds anew.
  void settle() {
    const auto now = fs::file_time_type::clock::now();
    for (const char* base : {"zaradene", "nezaradene"}) {
      fs::last_write_time(file(base + std::string(".dbf")), now - std::chrono::seconds(10));
      fs::last_write_time(file(base + std::string(".dbt")), now - std::chrono::seconds(10));
      fs::last_write_time(file(base + std::string(".mdx")), now - std::chrono::seconds(5));
    }
  }
  fs::path file(const std::string& name) const { return dir / name; }
  std::string path(const std::string& name) const { return file(name).string(); }
  // Where a field of a record lies in the table file.
  std::size_t fieldAt(const std::string& table, std::uint32_t row, const std::string& field) const {
    const DbfLayout l = LayoutOf(file(table));
    return static_cast<std::size_t>(l.recordOffset(row)) + l.offsets[static_cast<std::size_t>(FieldNamed(l.fields, field))];
  }
  void overwrite(const std::string& name, std::size_t at, const std::string& bytes) {
    std::string all = ReadFileBytes(file(name));
    all.replace(at, bytes.size(), bytes);
    WriteFileBytes(file(name), all);
  }
  static int column(const TableDef& def, const char* field) { return 1 + FieldNamed(def.fields, field); }

  Rows sortedRows, unsortedRows;
  std::uint32_t lastSortedBlock = 0;
};

// The note a sorting run leaves while it moves the first unsorted post into
// a new discussion.
std::string DiscussionNote(std::uint32_t row, const std::string& od, const Date& day, const std::string& vec) {
  std::string items;
  for (const std::string& item : {std::to_string(row), W(od), std::to_string(day.dayNumber()), W(vec)})
    items += std::to_string(item.size()) + ":" + item;
  const std::string entry = "D" + items;
  return "TARABUK-MOVE " + std::to_string(entry.size()) + "\n" + entry;
}

// The damages both tests run through: what check reports of each, what
// repair reports it could not save, and the records repair leaves.
struct DamageCase {
  const char* what;
  std::function<void()> damage;
  std::function<std::vector<std::string>()> lines;
  std::vector<std::string> losses;
  // Makes the fixture's rows the rows repair leaves; runs after the damage.
  std::function<void()> repaired;
  // The tables repair writes anew, keeping copies of their files.
  std::vector<std::string> rewritten;
  // The repair finishes a move of the journal, which writes the tables.
  bool finishesMove = false;
};

class DamageTableTest : public CheckRepairTest {
protected:
  void SetUp() override {
    CheckRepairTest::SetUp();
    pristine = dir.path().parent_path() / (dir.path().filename().string() + ".pristine");
    fs::copy(dir.path(), pristine);
  }
  void TearDown() override { fs::remove_all(pristine); }
  // The fixture's tables again, as a program that closed them left them.
  void restore() {
    fs::remove_all(dir.path());
    fs::copy(pristine, dir.path());
    settle();
    keep();
  }
  void set(Rows& rows, std::size_t row, const TableDef& def, const char* field, const std::string& value) {
    rows[row][static_cast<std::size_t>(column(def, field))] = value;
  }
  std::vector<DamageCase> cases();
  fs::path pristine;
};

std::vector<DamageCase> DamageTableTest::cases() {
  const TableDef& s = SortedTableDef();
  const TableDef& u = UnsortedTableDef();
  const auto same = [] {};
  return {
      {"a clean pair", same, [] { return std::vector<std::string>{}; }, {}, same, {}},
      {"a .dbf cut in the middle of a record",
       [&] { fs::resize_file(file("nezaradene.dbf"), fieldAt("nezaradene.dbf", 4, "VEC") + 6); },
       [] { return std::vector<std::string>{"nezaradene.dbf, záznam 5: záznam je skrátený: súbor končí v poli VEC"}; },
       {"nezaradene.dbf, záznam 5: pole VEC je skrátené, polia SPRAVA, ODTLACOK, ID_SPRAVY, ODPOVED_NA, V_DISKUSII budú prázdne"},
       [&, u] {
         set(unsortedRows, 4, u, "VEC", "Linux:");
         set(unsortedRows, 4, u, "SPRAVA", "");
       },
       {"nezaradene"}},
      {"a .dbf whose header counts more records than it holds",
       [&] { overwrite("nezaradene.dbf", 4, std::string("\x07\0\0\0", 4)); },
       [] {
         return std::vector<std::string>{
             "nezaradene.dbf, záznamy 6 až 7: za koncom súboru (hlavička uvádza 7 záznamov, súbor obsahuje 5)"};
       },
       {"nezaradene.dbf, záznamy 6 až 7: stratené, v súbore nie sú"}, same, {"nezaradene"}},
      {"a .dbt cut short in its last text",
       [&] { fs::resize_file(file("zaradene.dbt"), (lastSortedBlock + 1) * 512ull); },
       [&] {
         return std::vector<std::string>{
             "zaradene.dbt: súbor je skrátený: jeho hlavička uvádza viac blokov, ako obsahuje",
             "zaradene.dbf, záznam 3: text SPRAVA (blok " + std::to_string(lastSortedBlock) +
                 " súboru zaradene.dbt) je poškodený: dĺžka textu presahuje jeho bloky"};
       },
       {"zaradene.dbf, záznam 3: z textu SPRAVA sa zachovalo 504 znakov"},
       [&, s] { set(sortedRows, 2, s, "SPRAVA", kLongText.substr(0, 504)); }, {"zaradene"}},
      {"a memo block pointer past the end",
       [&] { overwrite("nezaradene.dbf", fieldAt("nezaradene.dbf", 1, "SPRAVA"), "      9999"); },
       [] {
         return std::vector<std::string>{
             "nezaradene.dbf, záznam 2: text SPRAVA (blok 9999 súboru nezaradene.dbt) je za koncom súboru"};
       },
       {"nezaradene.dbf, záznam 2: text SPRAVA je stratený"}, [&, u] { set(unsortedRows, 1, u, "SPRAVA", ""); },
       {"nezaradene"}},
      {"undecodable fields and a stray deletion flag",
       [&] {
         overwrite("nezaradene.dbf", fieldAt("nezaradene.dbf", 2, "DATUM"), "2003X115");
         overwrite("nezaradene.dbf", fieldAt("nezaradene.dbf", 3, "EVCIS") + 18, "4a");
         overwrite("nezaradene.dbf", fieldAt("nezaradene.dbf", 0, "OD") - 1, "x");
         overwrite("zaradene.dbf", fieldAt("zaradene.dbf", 1, "OBLUBENE"), "X");
       },
       [] {
         return std::vector<std::string>{
             "zaradene.dbf, záznam 2: pole OBLUBENE „X“ nie je logická hodnota",
             "nezaradene.dbf, záznam 1: značka zmazania je „x“ namiesto medzery alebo hviezdičky",
             "nezaradene.dbf, záznam 3: pole DATUM „2003X115“ nie je dátum",
             "nezaradene.dbf, záznam 4: pole EVCIS „4a“ nie je číslo"};
       },
       // The record number comes back; the deletion flag reads as the engine read it.
       {"zaradene.dbf, záznam 2: pole OBLUBENE bude prázdne", "nezaradene.dbf, záznam 3: pole DATUM bude prázdne"},
       [&, u] { set(unsortedRows, 2, u, "DATUM", ""); }, {"zaradene", "nezaradene"}},
      {"a text two records name",
       [&] {
         const std::string block = ReadFileBytes(file("nezaradene.dbf")).substr(fieldAt("nezaradene.dbf", 0, "SPRAVA"), 10);
         overwrite("nezaradene.dbf", fieldAt("nezaradene.dbf", 2, "SPRAVA"), block);
       },
       [] {
         return std::vector<std::string>{
             "nezaradene.dbf, záznam 3: text SPRAVA (blok 1 súboru nezaradene.dbt) patrí aj záznamu 1"};
       },
       {}, [&, u] { set(unsortedRows, 2, u, "SPRAVA", unsortedRows[0][static_cast<std::size_t>(column(u, "SPRAVA"))]); },
       {"nezaradene"}},
      {"a garbled .mdx", [&] { overwrite("nezaradene.mdx", 0, std::string(64, '\0')); },
       [&] {
         return std::vector<std::string>{"nezaradene.mdx: Súbor " + path("nezaradene.mdx") +
                                         " nie je index dBASE IV (.mdx)."};
       },
       {}, same, {"nezaradene"}},
      {"an index file that does not match its records",
       [&] {
         overwrite("nezaradene.dbf", fieldAt("nezaradene.dbf", 2, "VEC"), "Zzz      ");
         MarkModified(path("nezaradene.mdx"));
       },
       [] {
         return std::vector<std::string>{"nezaradene.mdx: značka DATUM: kľúč nezodpovedá záznamu 3",
                                         "nezaradene.mdx: značka VEC: kľúč nezodpovedá záznamu 3",
                                         "nezaradene.mdx: značka OD: kľúč nezodpovedá záznamu 3"};
       },
       {}, [&, u] { set(unsortedRows, 2, u, "VEC", "Zzz"); }, {"nezaradene"}},
      {"an unfinished journal note whose copy never landed",
       [&] {
         WriteFileBytes(MoveJournalPath(dir.path()),
                        DiscussionNote(0, "Ján Novák", *Date::fromYmd(2003, 1, 13), "Tlač faktúr"));
       },
       [] {
         return std::vector<std::string>{
             "zaradene.jrn: presun príspevku (záznam 1 tabuľky nezaradene, „Tlač faktúr“) do novej diskusie sa "
             "nedokončil"};
       },
       {}, same, {}},
      {"an unfinished journal note whose copy landed",
       [&] {
         TableCursor c(SortedTableDef());
         openAsOther(c, kSortedTableName);
         discussionInto(c, "Ján Novák", "13.1.2003", "Tlač faktúr", "Tlač", "Ako vytlačiť faktúru?");
         c.close();
         WriteFileBytes(MoveJournalPath(dir.path()),
                        DiscussionNote(0, "Ján Novák", *Date::fromYmd(2003, 1, 13), "Tlač faktúr"));
       },
       [] {
         return std::vector<std::string>{
             "zaradene.jrn: presun príspevku (záznam 1 tabuľky nezaradene, „Tlač faktúr“) do novej diskusie sa "
             "nedokončil"};
       },
       {},
       // The repair finishes the move: the post is marked as moved.
       [&, u] {
         sortedRows = ReadRows(dir.path(), kSortedTableName, SortedTableDef());
         set(unsortedRows, 0, u, "REPLY_TO", "*");
         set(unsortedRows, 0, u, "SPRAVA", "");
         // and names its discussion, the sorted table's last record
         set(unsortedRows, 0, u, kDiscussionField, std::to_string(sortedRows.size()));
       },
       {}, true},
  };
}

TEST_F(DamageTableTest, CheckReportsEveryDamageWithItsRecordAndWritesNothing) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.what);
    restore();
    c.damage();
    std::vector<std::pair<fs::path, std::string>> before;
    for (const auto& e : fs::directory_iterator(dir.path())) before.emplace_back(e.path(), ReadFileBytes(e.path()));
    const Run r = cli("check");
    EXPECT_EQ(r.out, c.lines()) << r.err;
    EXPECT_EQ(r.code, c.lines().empty() ? 0 : 1) << r.err;
    EXPECT_NE(r.err.find("Kontrola: zaradene: "), std::string::npos) << r.err;
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, before.size());
    for (const auto& [p, bytes] : before) EXPECT_TRUE(ReadFileBytes(p) == bytes) << p;
  }
}

TEST_F(DamageTableTest, RepairKeepsEveryReadableRecordWithItsNumberAndTheDamagedFiles) {
  const std::string kPython = "/usr/bin/python3", kDbfread = std::string(TARABUK_TEST_DATA) + "/scripts/dbfread_dump.py";
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.what);
    restore();
    c.damage();
    c.repaired();
    std::vector<std::pair<fs::path, std::string>> damaged;
    for (const auto& e : fs::directory_iterator(dir.path())) damaged.emplace_back(e.path(), ReadFileBytes(e.path()));

    const Run r = cli("repair");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.losses) << r.err;
    EXPECT_EQ(ReadRows(dir.path(), kSortedTableName, SortedTableDef()), sortedRows);
    EXPECT_EQ(ReadRows(dir.path(), kUnsortedTableName, UnsortedTableDef()), unsortedRows);
    // A table written anew leaves a copy of each of its files as the repair
    // found it; any other file stays as it was.
    for (const auto& [p, bytes] : damaged) {
      const std::string name = p.filename().string();
      if (name == MoveJournalPath(dir.path()).filename().string()) {
        EXPECT_FALSE(fs::exists(p));
        continue;
      }
      const bool rewritten =
          std::find(c.rewritten.begin(), c.rewritten.end(), name.substr(0, name.find('.'))) != c.rewritten.end();
      std::vector<fs::path> copies;
      for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with(name + ".poskodene-")) copies.push_back(e.path());
      ASSERT_EQ(copies.size(), rewritten ? 1u : 0u) << name;
      if (rewritten)
        EXPECT_TRUE(ReadFileBytes(copies[0]) == bytes) << name;
      else if (!c.finishesMove)
        EXPECT_TRUE(ReadFileBytes(p) == bytes) << name;
    }
    const Run after = cli("check");
    EXPECT_EQ(after.code, 0) << after.err;
    EXPECT_TRUE(after.out.empty()) << after.out.front();
    for (const auto& [table, rows] : {std::pair{"zaradene.dbf", &sortedRows}, std::pair{"nezaradene.dbf", &unsortedRows}}) {
      int code = -1;
      const std::string dump = RunCommand(kPython + " " + kDbfread + " " + path(table), &code);
      ASSERT_EQ(code, 0) << dump;
      std::size_t records = 0;
      for (const auto& line : Lines(dump)) records += line.starts_with("R ");
      EXPECT_EQ(records, rows->size()) << table;
    }
  }
}

TEST_F(CheckRepairTest, CheckRunsBesideAnOpenTableAndWaitsOutSoleUseAndWritesUnderWay) {
  TableCursor open(UnsortedTableDef());
  openAsOther(open, kUnsortedTableName);
  Run r = cli("check");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  open.close();

  TableCursor alone(UnsortedTableDef());
  alone.setFolder(dir.path());
  alone.setTableName(kUnsortedTableName);
  ASSERT_TRUE(alone.ExclusiveTable());
  // The check would wait for the lock as long as a shared open does.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    alone.close();
  });
  r = cli("check");
  release.join();
  EXPECT_EQ(r.code, 0) << r.err;

  // A writer in the middle of its writes: the check reads the files once
  // it has written them all.
  TableCursor writer(UnsortedTableDef());
  openAsOther(writer, kUnsortedTableName);
  writer.table()->holdWrites();
  std::atomic<bool> written = false;
  std::thread write([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    add(writer, {"Nový", "novy@x.sk", "17.1.2003", "Ďalšia otázka", std::string(2000, 'n')});
    written = true;
    writer.table()->releaseWrites();
  });
  r = cli("check");
  write.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("nezaradene: 6 záznamov"), std::string::npos) << r.err;
  EXPECT_EQ(cli("check extra").code, 2);
}

// What repair cannot do it refuses before it writes anything: a table whose
// fields are not the program's, a table another program has open.
TEST_F(CheckRepairTest, RepairRefusesATableItCannotMendAndATableInUse) {
  settle();
  fs::resize_file(file("nezaradene.dbf"), fieldAt("nezaradene.dbf", 4, "VEC") + 6);
  std::vector<std::pair<fs::path, std::string>> before;
  auto unchanged = [&] {
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, before.size());
    for (const auto& [p, bytes] : before) EXPECT_TRUE(ReadFileBytes(p) == bytes) << p;
  };

  {
    TableCursor other(SortedTableDef());
    openAsOther(other, kSortedTableName);
    for (const auto& e : fs::directory_iterator(dir.path())) before.emplace_back(e.path(), ReadFileBytes(e.path()));
    const Run r = cli("repair");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Chyba: Tabuľku " + path("zaradene.dbf") + " používa iný program"), std::string::npos) << r.err;
    unchanged();
  }

  // The field VEC renamed: the engine would read no subject.
  overwrite("zaradene.dbf", 32 + 3 * 32, std::string("VEX", 3));
  before.clear();
  for (const auto& e : fs::directory_iterator(dir.path())) before.emplace_back(e.path(), ReadFileBytes(e.path()));
  const Run c = cli("check");
  EXPECT_EQ(c.code, 1);
  EXPECT_EQ(c.out, (std::vector<std::string>{"zaradene.dbf: chýba pole VEC",
                                              "nezaradene.dbf, záznam 5: záznam je skrátený: súbor končí v poli VEC"}));
  EXPECT_NE(c.err.find("Tabuľku zaradene príkaz repair neopraví."), std::string::npos) << c.err;
  const Run r = cli("repair");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Chyba: Tabuľku " + path("zaradene.dbf") + " nemožno opraviť: chýba pole VEC."),
            std::string::npos)
      << r.err;
  unchanged();
}

}  // namespace
}  // namespace tarabuk::test
