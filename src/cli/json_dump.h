#pragma once
// One JSON object per record: "recno", then every field by its name; text as
// UTF-8, DATUM as "YYYY-MM-DD" or null, logical fields true/false/null,
// numbers as numbers (null when blank).
#include <cstdio>
#include <string>

#include "util/json_text.h"

namespace tarabuk {

class TableCursor;

// The current record of the cursor.
std::string RecordJson(const TableCursor& cursor);
// Every selected record, in cursor order, one per line.
void DumpRecords(TableCursor& cursor, std::FILE* out);

}  // namespace tarabuk
