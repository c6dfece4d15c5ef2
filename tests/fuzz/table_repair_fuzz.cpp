// An unsorted table whose three files are any bytes, checked and repaired:
// the check reads it without a write; what it finds a repair mends, keeping
// every record the table file holds at its number with every field the scan
// read, and the repaired table opens and checks clean. A table without
// damage the repair leaves as it is.
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_target.h"
#include "store/post_tables.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/table_check.h"
#include "store/table_cursor.h"
#include "store/table_repair.h"
#include "store/table_scan.h"
#include "util/date.h"

using namespace tarabuk;

namespace {

std::uint32_t u32(std::string_view& in) {
  std::uint32_t n = 0;
  if (in.size() >= 4) {
    std::memcpy(&n, in.data(), 4);
    in.remove_prefix(4);
  }
  return n;
}

// Every record as the scan reads it, memo texts included.
std::string records(const TableScan& scan) {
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

}  // namespace

FUZZ_TARGET(table_repair) {
  // As damaged_tables: the lengths of the table file and of the memo file,
  // then the files; the rest is the index file.
  std::string_view in = input;
  const auto part = [&in] {
    const std::size_t length = u32(in);
    const std::string_view bytes = in.substr(0, std::min(length, in.size()));
    in.remove_prefix(bytes.size());
    return bytes;
  };
  const std::string_view dbf = part();
  const std::string_view dbt = part();
  const std::filesystem::path folder = std::filesystem::path(fuzz::ScratchFolder()) / "repair";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  fuzz::WriteScratchFile((folder / "nezaradene.dbf").string(), dbf);
  fuzz::WriteScratchFile((folder / "nezaradene.dbt").string(), dbt);
  fuzz::WriteScratchFile((folder / "nezaradene.mdx").string(), in);

  const TableDef& def = UnsortedTableDef();
  const TableCheck found = CheckTable(folder, kUnsortedTableName, def, kRecordNumberField, 0);
  FUZZ_CHECK(fuzz::ReadScratchFile((folder / "nezaradene.dbf").string()) == dbf);
  FUZZ_CHECK(fuzz::ReadScratchFile((folder / "nezaradene.dbt").string()) == dbt);
  std::string kept;
  {
    const TableScan scan(folder, kUnsortedTableName, def, kRecordNumberField);
    kept = records(scan);
  }
  std::vector<TableRepair> repairs;
  try {
    repairs = RepairPostTables(folder);
  } catch (const StoreError&) {
    FUZZ_CHECK(!found.repairable);
    return;
  }
  FUZZ_CHECK(repairs.size() == 2 && repairs[1].repaired == !found.damage.empty());
  if (!repairs[1].repaired) {
    FUZZ_CHECK(fuzz::ReadScratchFile((folder / "nezaradene.dbf").string()) == dbf);
    return;
  }
  FUZZ_CHECK(CheckTable(folder, kUnsortedTableName, def, kRecordNumberField, 0).damage.empty());
  {
    const TableScan scan(folder, kUnsortedTableName, def, kRecordNumberField);
    FUZZ_CHECK(records(scan) == kept);
  }
  TableCursor c(def);
  c.setFolder(folder);
  c.setTableName(kUnsortedTableName);
  c.open();
  FUZZ_CHECK(c.table()->rowCount() == repairs[1].records);
}
