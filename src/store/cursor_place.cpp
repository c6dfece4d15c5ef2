#include "store/cursor_place.h"

#include "store/table_cursor.h"

namespace tarabuk {

CursorPlace::CursorPlace(TableCursor& cursor)
    : cursor_(cursor),
      filter_(cursor.filter()),
      filterText_(cursor.filterText()),
      filtered_(cursor.filtered()),
      indexName_(cursor.indexName()) {
  if (cursor.hasCurrent()) row_ = static_cast<std::uint32_t>(cursor.recNo() - 1);
}

void CursorPlace::restore() {
  cursor_.setIndexName(indexName_);
  cursor_.setFilter(filter_, filterText_);
  cursor_.setFiltered(filtered_);
  if (!row_) return;
  for (int p = 0; p < cursor_.recordCount(); ++p)
    if (cursor_.rowAt(p) == *row_) {
      cursor_.moveTo(p);
      return;
    }
}

}  // namespace tarabuk
