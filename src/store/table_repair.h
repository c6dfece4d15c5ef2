#pragma once
// The repair of a damaged table: its files written anew from every record
// the table file holds, each keeping its record number, with what can be
// read of it; the damaged files kept beside as copies; the production index
// built anew. The table must be had alone. A kill at any moment leaves the
// old files or the new ones: the new ones are written in a folder of their
// own, locked, and put in place through the files' swap (file_swap.h).
//
// What a record keeps: every field that can be read; a date, number or
// logical that cannot is blank, a record number field (EVCIS) gets the
// record's own number again; a text that cannot be read whole keeps what
// lies in its own blocks behind an intact block header, else it is empty;
// a text that two records name is copied for each; a deletion flag that is
// neither blank nor "*" reads as blank, as the engine reads it. A record
// the file ends in keeps the fields before the end (a text field cut short
// keeps its part). Records the header counts that the file no longer holds
// are gone; as they come after every record that is there, no number
// changes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/field.h"
#include "store/table_check.h"
#include "util/clock.h"

namespace tarabuk {

struct TableRepair {
  std::string table;  // the base name
  bool repaired = false;  // its files were written anew
  std::uint32_t records = 0;  // that the new table file holds
  // What the check found; each damage's lost tells what the repair could
  // not save.
  std::vector<TableDamage> damage;
  // The damaged files as they were, beside the new ones.
  std::vector<std::filesystem::path> copies;
};

// The name of a kept copy: NAME.poskodene-YYYYMMDD-HHMMSS, with "-2", "-3"
// behind it when a copy of that second is there already.
std::filesystem::path DamagedCopyName(const std::filesystem::path& file, const LocalDateTime& now);

// Repairs both post tables where they are damaged and leaves a sound one
// as it is. Takes both for sole use first: throws Table::Locked, having
// written nothing, when another program has one open. Throws a StoreError
// when a damaged table cannot be repaired (its fields cannot be read) or
// its new files cannot be written (a full disk); the tables repaired before
// stay repaired, the others stay as they were.
std::vector<TableRepair> RepairPostTables(const std::filesystem::path& folder, const Clock& clock = SystemClock());

}  // namespace tarabuk
