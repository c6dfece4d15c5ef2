#include "cli/table_commands.h"

#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_messages.h"
#include "discussions/move_journal.h"
#include "discussions/move_journal_check.h"
#include "store/post_tables.h"
#include "store/table_check.h"
#include "store/table_scan.h"
#include "util/cp1250.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

// 1 záznam, 2 záznamy, 5 záznamov.
std::string counted(std::size_t n, const char* one, const char* few, const char* many) {
  return std::to_string(n) + " " + W(n == 1 ? one : n >= 2 && n <= 4 ? few : many);
}

void printLine(const std::string& cp1250) { std::printf("%s\n", cp1250ToUtf8(cp1250).c_str()); }
void printSummary(const std::string& cp1250) { std::fprintf(stderr, "%s\n", cp1250ToUtf8(cp1250).c_str()); }

// The unfinished moves of the journal, read from the unsorted table.
std::vector<TableDamage> journalDamage(const fs::path& dir) {
  std::error_code ec;
  if (!fs::exists(MoveJournalPath(dir), ec)) return {};
  const TableScan unsorted(dir, kUnsortedTableName, UnsortedTableDef());
  if (!unsorted.readable()) return {};
  return CheckMoveJournal(dir, unsorted);
}

}  // namespace

int CheckTables(const fs::path& dir) {
  std::vector<TableCheck> tables;
  std::vector<TableDamage> journal;
  try {
    tables = CheckPostTables(dir);
    journal = journalDamage(dir);
  } catch (const std::exception& e) {
    CliMessages().error(e.what());
    return 1;
  }
  std::string summary = W("Kontrola: ");
  std::size_t all = journal.size();
  std::vector<std::string> unrepairable;
  for (const auto& t : tables) {
    for (const auto& d : t.damage) printLine(DamageLine(d));
    all += t.damage.size();
    summary += t.table + ": ";
    if (!t.exists) {
      summary += W("neexistuje; ");
      continue;
    }
    summary += counted(t.records, "záznam", "záznamy", "záznamov") + ", " +
               (t.damage.empty() ? W("bez poškodení") : counted(t.damage.size(), "poškodenie", "poškodenia", "poškodení")) +
               "; ";
    if (!t.damage.empty() && !t.repairable) unrepairable.push_back(t.table);
  }
  for (const auto& d : journal) printLine(DamageLine(d));
  summary += W("záznam presunov: ") +
             (journal.empty() ? W("bez nedokončených presunov")
                              : counted(journal.size(), "nedokončený presun", "nedokončené presuny", "nedokončených presunov")) +
             ".";
  if (all > 0) {
    if (unrepairable.empty()) {
      summary += W(" Opraví ich príkaz repair.");
    } else {
      for (const auto& t : unrepairable) summary += W(" Tabuľku ") + t + W(" príkaz repair neopraví.");
    }
  }
  printSummary(summary);
  return all > 0 ? 1 : 0;
}

}  // namespace tarabuk
