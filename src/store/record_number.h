#pragma once
// Tables that keep each record's own number in a field (EVCIS): the number is
// written with the record, so no crash can leave a record without it.
#include <string_view>

namespace tarabuk {

class TableCursor;

// Posts the cursor's new record with its record number in field. Should
// another writer have appended first, the number is put right at once.
void PostWithRecordNumber(TableCursor& cursor, std::string_view field);

}  // namespace tarabuk
