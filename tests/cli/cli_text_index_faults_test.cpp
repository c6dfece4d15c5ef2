// tarabuk-cli killed at the steps of an import and of a sorting run whose
// ends bring the text index up to date: the next search gives exactly what
// the containment rule finds in the tables, whatever the kill left of the
// index file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "store/post_tables.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "support/child_process.h"
#include "support/export_writer.h"
#include "support/kill_steps.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace tarabuk::test {
namespace {

constexpr std::size_t kMostKills = 30, kMostTornKills = 6;
constexpr std::uint64_t kLastSteps = 16;

struct Query {
  const char* table;  // "sorted" or "unsorted"
  const char* option;  // --text or --subject
  const char* what;
};
const Query kQueries[] = {
    {"unsorted", "--text", "Sprava 4"},   {"unsorted", "--text", "slovo 1"}, {"unsorted", "--subject", "cislo 1"},
    {"sorted", "--text", "Sprava 13:"},  {"sorted", "--text", "SLOVO 2"},   {"unsorted", "--text", "sprava 2"},
};

class TextIndexFaultTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileBytes(work / "Tarabuk.ini",
                   W("[Pravidlá]\r\nPočet=1\r\n1=Tlač\r\nNadpis 1=\"tlaciaren\"\r\nTreeView 1=Tlač\r\n"));
    WriteConferenceExport(work / "first.txt", 120, 300);
    WriteConferenceExport(work / "second.txt", 240, 300);
    fs::create_directories(tables);
    ASSERT_EQ(cli({"import-txt", (work / "first.txt").string()}, tables), 0);
    // The first search makes the index of each table.
    ASSERT_EQ(cli({"search", "unsorted", "--kind", "all", "--text", "slovo"}, tables), 0);
    ASSERT_EQ(cli({"search", "sorted", "--text", "slovo"}, tables), 0);
    ASSERT_TRUE(fs::exists(tables / "nezaradene.tsi"));
  }

  std::vector<std::string> args(const std::vector<std::string>& command, const fs::path& folder) const {
    std::vector<std::string> a = {TARABUK_CLI, "--dir", folder.string(), "--settings", (work / "Tarabuk.ini").string(),
                                  "--date-format", "d.M.yyyy"};
    a.insert(a.end(), command.begin(), command.end());
    return a;
  }
  // Runs tarabuk-cli; its standard output goes to output.txt, its error
  // output apart.
  int cli(const std::vector<std::string>& command, const fs::path& folder) {
    std::string line;
    for (const std::string& a : args(command, folder)) line += "'" + a + "' ";
    int code = -1;
    WriteFileBytes(work / "output.txt", RunCommand(line + "2>'" + (work / "stderr.txt").string() + "'", &code));
    return code;
  }
  // The serial numbers that tarabuk-cli search prints.
  std::vector<int> searched(const Query& q, const fs::path& folder) {
    std::vector<std::string> command = {"search", q.table};
    if (std::string(q.table) == "unsorted") command.insert(command.end(), {"--kind", "all"});
    command.insert(command.end(), {q.option, q.what});
    EXPECT_EQ(cli(command, folder), 0);
    const std::string out = ReadFileBytes(work / "output.txt");
    std::vector<int> found;
    static const std::regex evcis("\"EVCIS\":([0-9]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), evcis); it != std::sregex_iterator(); ++it)
      found.push_back(std::stoi((*it)[1]));
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }
  // What the containment rule finds, read from the tables themselves.
  static std::vector<int> scanned(const Query& q, const fs::path& folder) {
    const bool sorted = std::string(q.table) == "sorted";
    TableCursor c(sorted ? SortedTableDef() : UnsortedTableDef());
    c.setFolder(folder);
    c.setTableName(sorted ? kSortedTableName : kUnsortedTableName);
    c.open();
    Table& t = *c.table();
    const bool text = std::string(q.option) == "--text";
    const int field = t.fieldIndex(text ? "SPRAVA" : "VEC"), rt = t.fieldIndex("REPLY_TO");
    const int evcis = t.fieldIndex("EVCIS");
    std::vector<int> found;
    for (std::uint32_t r = 0; r < t.rowCount(); ++r) {
      if (!sorted && t.text(r, rt) == "*") continue;
      const std::string value = text ? t.memo(r, field) : std::string(t.text(r, field));
      if (ContainsKeyword(value, q.what)) found.push_back(static_cast<int>(*t.number(r, evcis)));
    }
    // A kill in the middle of an import may leave two records with one
    // serial number; the result list names serial numbers.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }

  // A copy of the tables with their index, the files' times kept, as a
  // backup is put back: the index stays current.
  void copyTables(const fs::path& to) const {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(tables)) {
      fs::copy_file(e.path(), to / e.path().filename());
      fs::last_write_time(to / e.path().filename(), fs::last_write_time(e.path()));
    }
  }

  void killEverywhere(const std::vector<std::string>& command) {
    const fs::path clean = work / "clean";
    copyTables(clean);
    int code = -1;
    const StepCount count = CountSteps(args(command, clean), work / "output.txt", &code);
    ASSERT_EQ(code, 0) << ReadFileBytes(work / "output.txt");
    for (const Query& q : kQueries) ASSERT_EQ(searched(q, clean), scanned(q, clean)) << q.what;
    int cutUpdates = 0;  // kills that left an index file half brought up to date
    // A spread of the whole run, and each of its last steps, where the
    // command's end brings the index up to date.
    std::vector<StepKill> kills = StepKills(count, kMostKills, kMostTornKills);
    for (std::uint64_t at = count.steps > kLastSteps ? count.steps - kLastSteps : 1; at <= count.steps; ++at)
      kills.push_back({at, false});
    for (const StepKill& kill : kills) {
      SCOPED_TRACE(kill.replay());
      const fs::path f = work / ("kill" + kill.name());
      copyTables(f);
      // A run that ends before its kill is checked all the same.
      RunKilled(args(command, f), work / "output.txt", kill);
      for (const char* index : {"nezaradene.tsi", "zaradene.tsi"}) {
        const std::string bytes = ReadFileBytes(f / index);
        cutUpdates += bytes.size() > 12 && bytes[12] == 1;
      }
      for (const Query& q : kQueries) {
        const auto found = searched(q, f), expected = scanned(q, f);
        std::vector<int> onlyFound, onlyScanned;
        std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(), std::back_inserter(onlyFound));
        std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                            std::back_inserter(onlyScanned));
        EXPECT_TRUE(onlyFound.empty() && onlyScanned.empty())
            << q.table << " " << q.option << " " << q.what << ": found only by the search "
            << ::testing::PrintToString(onlyFound) << ", only by the scan " << ::testing::PrintToString(onlyScanned) << "\n" << ReadFileBytes(work / "output.txt");
      }
      fs::remove_all(f);
    }
    EXPECT_GT(cutUpdates, 0);
  }

  TempDir dir{FastTempBase()};
  fs::path work = dir.path(), tables = dir.path() / "tables";
};

TEST_F(TextIndexFaultTest, AnImportKilledAnywhereLeavesSearchesAsTheScans) {
  killEverywhere({"import-txt", (work / "second.txt").string()});
}

TEST_F(TextIndexFaultTest, ASortingRunKilledAnywhereLeavesSearchesAsTheScans) {
  killEverywhere({"sort"});
}

}  // namespace
}  // namespace tarabuk::test
