#pragma once
// The two post tables: their fields and named indexes, and their opening at
// start-up.
#include <filesystem>
#include <functional>

#include "store/field.h"
#include "store/table_cursor.h"

namespace tarabuk {

inline constexpr const char* kSortedTableName = "zaradene.DBF";
inline constexpr const char* kUnsortedTableName = "nezaradene.DBF";

// zaradene: OD, REPLY_TO, DATUM, VEC, SPRAVA, DISKUSIA, OBLUBENE, EVCIS with
// the indexes VEC, DATUM, OD, DISKUSIA.
const TableDef& SortedTableDef();
// nezaradene: OD, REPLY_TO, DATUM, VEC, SPRAVA, EVCIS with the indexes
// DATUM, VEC, OD.
const TableDef& UnsortedTableDef();

// The start-up opening: create what is missing, pack the sorted table when it
// can be had alone, and leave both open and shared. betweenSteps runs between
// every two steps (the splash form repaints there).
void OpenPostTables(TableCursor& sorted, TableCursor& unsorted, const std::filesystem::path& folder,
                    const std::function<void()>& betweenSteps = {});

}  // namespace tarabuk
