#include "app/table_repair_question.h"

#include <exception>

#include "platform/user_messages.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/table_check.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

// A box of a few lines, not of every record a cut file lost.
constexpr std::size_t kListedLosses = 10;

// Whether check finds damage in the tables that a repair mends; a check that
// cannot be made finds none.
bool repairable(const std::filesystem::path& folder) {
  try {
    bool damaged = false;
    for (const auto& t : CheckPostTables(folder)) {
      if (t.damage.empty()) continue;
      if (!t.repairable) return false;
      damaged = true;
    }
    return damaged;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string RepairReport(const std::vector<TableRepair>& repairs) {
  std::string text = W("Tabuľky príspevkov sú opravené.");
  std::vector<std::string> losses;
  std::string copies;
  for (const auto& r : repairs) {
    for (const auto& d : r.damage)
      if (!d.lost.empty()) losses.push_back(LossLine(d));
    for (const auto& c : r.copies) copies += (copies.empty() ? "" : ", ") + utf8ToCp1250(c.filename().string());
  }
  if (losses.empty()) {
    text += W("\rZachránilo sa všetko, čo v nich bolo.");
  } else {
    text += W("\r\rNepodarilo sa zachrániť:");
    for (std::size_t i = 0; i < losses.size() && i < kListedLosses; ++i) text += "\r" + losses[i];
    if (losses.size() > kListedLosses)
      text += W("\ra ďalšie (spolu ") + std::to_string(losses.size()) + ")";
  }
  if (!copies.empty()) text += W("\r\rPoškodené súbory zostali uložené ako ") + copies + ".";
  return text;
}

bool OpenPostTablesOrRepair(const std::function<void()>& open, TableCursor& sorted, TableCursor& unsorted,
                            const std::filesystem::path& folder, UserMessages& messages,
                            const std::function<void()>& beforeBox, const Clock& clock) {
  auto fail = [&](const std::string& text) {
    if (beforeBox) beforeBox();
    messages.error(text);
    return false;
  };
  std::string failure;
  try {
    open();
    return true;
  } catch (const Table::Locked& e) {
    return fail(e.what());
  } catch (const StoreError& e) {
    failure = e.what();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!repairable(folder)) return fail(failure);
  if (beforeBox) beforeBox();
  if (!messages.question(failure +
                         W("\r\rTarabuk môže tabuľky príspevkov opraviť: zapíše ich nanovo zo všetkého, čo sa z nich "
                           "dá prečítať, a poškodené súbory ponechá vedľa nich ako kópie.\r\r"
                           "Chcete tabuľky opraviť? Ak nie, Tarabuk sa ukončí.")))
    return false;
  // The repair needs the tables to itself.
  sorted.close();
  unsorted.close();
  try {
    messages.information(RepairReport(RepairPostTables(folder, clock)));
  } catch (const std::exception& e) {
    return fail(W("Tabuľky príspevkov sa nepodarilo opraviť!\r(") + e.what() + W(")\rTarabuk sa ukončí."));
  }
  try {
    open();
    return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace tarabuk
