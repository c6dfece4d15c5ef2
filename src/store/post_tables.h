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

// Added fields of the unsorted table, behind the first six: the fingerprint
// of a post's text (TextFingerprint) and the hash of its Message-ID
// (MessageIdHash), blank in posts stored before they were added. They stay
// when a post is attached, so that the duplicate test still tells it apart.
inline constexpr const char* kFingerprintField = "ODTLACOK";
inline constexpr const char* kMessageIdField = "ID_SPRAVY";

// zaradene: OD, REPLY_TO, DATUM, VEC, SPRAVA, DISKUSIA, OBLUBENE, EVCIS with
// the indexes VEC, DATUM, OD, DISKUSIA.
const TableDef& SortedTableDef();
// nezaradene: OD, REPLY_TO, DATUM, VEC, SPRAVA, EVCIS, then the added
// ODTLACOK and ID_SPRAVY, with the indexes DATUM, VEC, OD.
const TableDef& UnsortedTableDef();

// The start-up opening: create what is missing, pack the sorted table when it
// can be had alone, give a table the added fields it lacks when it can be had
// alone, and leave both open and shared. betweenSteps runs between
// every two steps (the splash form repaints there).
void OpenPostTables(TableCursor& sorted, TableCursor& unsorted, const std::filesystem::path& folder,
                    const std::function<void()>& betweenSteps = {});

}  // namespace tarabuk
