// tarabuk-cli repair killed at a spread of its steps and starved of disk
// space: each table is afterwards either as the repair found it or
// repaired, never a mix of the two, and a repair run again gives the tables
// of one clean repair. A failure names its kill, which replays it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/dbf_format.h"
#include "store/file_swap.h"
#include "store/post_tables.h"
#include "store/table.h"
#include "store/table_check.h"
#include "store/table_scan.h"
#include "support/child_process.h"
#include "support/export_writer.h"
#include "support/kill_steps.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

constexpr int kPosts = 3000;
// Kills at so many steps of a repair, and inside so many of its writes that
// span pages.
constexpr std::size_t kKills = 20, kTornKills = 6;

const char* const kTables[] = {kSortedTableName, kUnsortedTableName};
const TableDef& DefOf(const char* table) {
  return std::string(table) == kSortedTableName ? SortedTableDef() : UnsortedTableDef();
}

// Every record of a table as the scan reads it, texts included.
std::string Records(const fs::path& folder, const char* table) {
  const TableScan scan(folder, table, DefOf(table), kRecordNumberField);
  std::string out;
  scan.forEachRecord([&](const ScannedRecord& r) {
    out += std::to_string(r.row) + (r.deleted ? "*" : " ");
    for (const auto& v : r.values)
      out += "|" + v.text + "|" + std::to_string(v.day) + "|" + std::to_string(v.logical) + "|" +
             (v.number ? std::to_string(*v.number) : "-");
    out += "\n";
  });
  return out;
}

class CliRepairFaultTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both tables full of posts, then damaged: the unsorted table file cut
    // in a record, a text of the sorted table pointing past its memo file.
    damaged = dir / "damaged";
    fs::create_directory(damaged);
    WriteFileBytes(damaged / "Tarabuk.ini",
                   W("[Pravidlá]\r\nPočet=1\r\n1=Tlač\r\nNadpis 1=\"tlaciaren\"\r\nTreeView 1=Tlač\r\n"));
    WriteConferenceExport(dir / "export.txt", kPosts);
    ASSERT_EQ(run(damaged, {"import-txt", (dir / "export.txt").string()}), 0) << output(damaged);
    ASSERT_EQ(run(damaged, {"sort"}), 0) << output(damaged);
    const DbfLayout unsorted = ReadDbfHeader(File((damaged / "nezaradene.dbf").string(), File::Mode::Read));
    fs::resize_file(damaged / "nezaradene.dbf", unsorted.recordOffset(unsorted.recordCount - 1) + unsorted.recordLength / 2);
    const DbfLayout sorted = ReadDbfHeader(File((damaged / "zaradene.dbf").string(), File::Mode::Read));
    std::string bytes = ReadFileBytes(damaged / "zaradene.dbf");
    bytes.replace(sorted.recordOffset(0) + sorted.offsets[static_cast<std::size_t>(FieldNamed(sorted.fields, "SPRAVA"))],
                  10, "  99999999");
    WriteFileBytes(damaged / "zaradene.dbf", bytes);
    for (const char* table : kTables) before[table] = Files(damaged, table);
  }

  std::vector<std::string> command(const fs::path& f, const std::vector<std::string>& args) {
    std::vector<std::string> all = {TARABUK_CLI, "--dir", f.string(), "--settings", (f / "Tarabuk.ini").string(),
                                    "--date-format", "d.M.yyyy"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  int run(const fs::path& f, const std::vector<std::string>& args, std::optional<std::uint64_t> limit = std::nullopt) {
    return ChildProcess(command(f, args), dir / "output.txt", limit).wait();
  }
  std::string output(const fs::path&) { return ReadFileBytes(dir / "output.txt"); }
  // The damaged tables in a folder of their own.
  fs::path copy(const std::string& name) {
    const fs::path f = dir / name;
    fs::copy(damaged, f);
    return f;
  }
  // A table's file and memo file.
  std::string Files(const fs::path& f, const char* table) {
    const auto files = Table::FilesOf(f, table);
    return ReadFileBytes(files.dbf) + "|" + ReadFileBytes(files.dbt);
  }

  TempDir dir{FastTempBase()};
  fs::path damaged;
  std::map<std::string, std::string> before;
};

TEST_F(CliRepairFaultTest, ARepairKilledAnywhereLeavesEachTableOldOrRepaired) {
  const fs::path clean = copy("clean");
  int code = -1;
  const StepCount count = CountSteps(command(clean, {"repair"}), dir / "output.txt", &code);
  ASSERT_EQ(code, 0) << output(clean);
  std::printf("a repair: %llu steps, %llu writes that span pages\n", static_cast<unsigned long long>(count.steps),
              static_cast<unsigned long long>(count.tearable));
  std::map<std::string, std::string> repaired;
  for (const char* table : kTables) repaired[table] = Records(clean, table);

  for (const StepKill& kill : StepKills(count, kKills, kTornKills)) {
    SCOPED_TRACE(kill.replay());
    const fs::path f = copy("kill" + kill.name());
    ASSERT_TRUE(RunKilled(command(f, {"repair"}), dir / "output.txt", kill)) << output(f);
    for (const char* table : kTables) {
      SCOPED_TRACE(table);
      // As the next open of the table finds it.
      const auto files = Table::FilesOf(f, table);
      FinishInterruptedSwap(f, Table::BaseNameOf(table), files.dbf, files.dbt);
      if (Files(f, table) == before[table]) continue;
      EXPECT_EQ(Records(f, table), repaired[table]);
      EXPECT_TRUE(CheckTable(f, table, DefOf(table), kRecordNumberField).damage.empty());
    }
    ASSERT_EQ(run(f, {"repair"}), 0) << output(f);
    for (const char* table : kTables) EXPECT_EQ(Records(f, table), repaired[table]) << table;
    EXPECT_EQ(run(f, {"check"}), 0) << output(f);
    fs::remove_all(f);
  }
}

TEST_F(CliRepairFaultTest, AFullDiskIsAnErrorAndLeavesTheTablesAsTheyWere) {
  const fs::path f = copy("full");
  EXPECT_EQ(run(f, {"repair"}, 64 * 1024), 1);
  EXPECT_NE(output(f).find("Chyba"), std::string::npos) << output(f);
  for (const char* table : kTables) EXPECT_TRUE(Files(f, table) == before[table]) << table;
  for (const auto& e : fs::directory_iterator(f)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(name.find(".oprava"), std::string::npos) << name;
    EXPECT_EQ(name.find(".poskodene-"), std::string::npos) << name;
  }
  ASSERT_EQ(run(f, {"repair"}), 0) << output(f);
  EXPECT_EQ(run(f, {"check"}), 0) << output(f);
}

}  // namespace
}  // namespace tarabuk::test
