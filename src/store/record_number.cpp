#include "store/record_number.h"

#include "store/table.h"
#include "store/table_cursor.h"

namespace tarabuk {

void PostWithRecordNumber(TableCursor& cursor, std::string_view field) {
  const int expected = cursor.table() ? static_cast<int>(cursor.table()->rowCount()) + 1 : 0;
  cursor.setFieldNumber(field, expected);
  cursor.post();
  if (cursor.recNo() != expected) {
    cursor.edit();
    cursor.setFieldNumber(field, cursor.recNo());
    cursor.post();
  }
}

}  // namespace tarabuk
