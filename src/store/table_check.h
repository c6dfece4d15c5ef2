#pragma once
// The check of a table: its table file, memo file and production index
// read as they lie on disk, every damage told with its file and record.
// Nothing is written, and the table file takes only a shared lock, so the
// check runs while other programs have the table open.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/field.h"
#include "store/post_tables.h"
#include "store/table.h"
#include "store/table_scan.h"

namespace tarabuk {

struct TableCheck {
  std::string table;  // the base name, "nezaradene"
  bool exists = false;
  std::uint32_t records = 0;  // the records the file holds
  // A repair writes a table the engine opens (see TableScan::repairable).
  bool repairable = true;
  // File damage first, then record by record, then the index file.
  std::vector<TableDamage> damage;
};

// Checks one table, waiting up to wait seconds for another program's sole
// use of it to end (a pack); throws Table::Locked when it does not.
TableCheck CheckTable(const std::filesystem::path& folder, std::string_view name, const TableDef& def,
                      std::string_view recordNumberField, double wait = Table::kSharedWait);

// The same of a scan whose table this program holds already.
TableCheck CheckScannedTable(const TableScan& scan);

// Both post tables: zaradene, then nezaradene.
std::vector<TableCheck> CheckPostTables(const std::filesystem::path& folder, double wait = Table::kSharedWait);

// The field of both post tables that holds each record's own number.
inline constexpr const char* kRecordNumberField = post_field::kRecordNumber;

}  // namespace tarabuk
