#include "views/view_filters.h"

#include "store/table_cursor.h"

namespace tarabuk {

std::string UnsortedViewFilter(UnsortedView view) {
  switch (view) {
    case UnsortedView::All: return "not (REPLY_TO='*')";
    case UnsortedView::Questions: return "(VEC<>'RE: *') AND not (REPLY_TO='*')";
    case UnsortedView::Replies: return "(VEC='RE: *') AND not (REPLY_TO='*')";
  }
  return {};
}

void ApplyUnsortedView(TableCursor& unsorted, UnsortedView view) {
  unsorted.setFilterText(UnsortedViewFilter(view));
  unsorted.setFiltered(true);
}

}  // namespace tarabuk
