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
#include "store/table_repair.h"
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

int RepairTables(const fs::path& dir) {
  CliMessages messages;
  std::vector<TableRepair> repairs;
  try {
    repairs = RepairPostTables(dir);
  } catch (const std::exception& e) {
    messages.error(e.what());
    return 1;
  }
  std::string summary = W("Oprava: ");
  for (const auto& r : repairs) {
    for (const auto& d : r.damage)
      if (!d.lost.empty()) printLine(LossLine(d));
    summary += r.table + ": ";
    if (!r.repaired) {
      summary += r.damage.empty() ? W("bez poškodení, nezmenená; ") : W("nezmenená; ");
      continue;
    }
    summary += W("zapísaná nanovo, ") + counted(r.records, "záznam", "záznamy", "záznamov");
    if (!r.copies.empty()) {
      summary += W(", poškodené súbory uložené ako ");
      for (std::size_t i = 0; i < r.copies.size(); ++i)
        summary += (i ? ", " : "") + utf8ToCp1250(r.copies[i].filename().string());
    }
    summary += "; ";
  }
  try {
    const std::size_t unfinished = journalDamage(dir).size();
    switch (FinishMoveJournal(dir)) {
      case JournalFinish::NoNote: summary += W("záznam presunov: bez nedokončených presunov."); break;
      case JournalFinish::Finished:
        summary += W("záznam presunov: ") +
                   (unfinished ? counted(unfinished, "nedokončený presun dokončený", "nedokončené presuny dokončené",
                                         "nedokončených presunov dokončených")
                               : W("bez nedokončených presunov, odstránený")) +
                   ".";
        break;
      case JournalFinish::TablesBusy:
        printSummary(summary);
        messages.error(W("Nedokončený presun príspevkov sa nedá dokončiť: tabuľky používa iný program."));
        return 1;
    }
  } catch (const std::exception& e) {
    printSummary(summary);
    messages.error(e.what());
    return 1;
  }
  printSummary(summary);
  return 0;
}

}  // namespace tarabuk
