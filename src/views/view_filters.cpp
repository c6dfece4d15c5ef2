#include "views/view_filters.h"

#include "store/filter.h"
#include "store/table_cursor.h"
#include "util/date.h"

namespace tarabuk {

std::string UnsortedViewFilter(UnsortedView view) {
  switch (view) {
    case UnsortedView::All: return "not (REPLY_TO='*')";
    case UnsortedView::Questions: return "(VEC<>'RE: *') AND not (REPLY_TO='*')";
    case UnsortedView::Replies: return "(VEC='RE: *') AND not (REPLY_TO='*')";
  }
  return {};
}

std::string UnattachedOnly(const std::string& filter) {
  return "(" + filter + ") AND " + UnsortedViewFilter(UnsortedView::All);
}

void ApplyUnsortedView(TableCursor& unsorted, UnsortedView view) {
  unsorted.setFilterText(UnsortedViewFilter(view));
  unsorted.setFiltered(true);
}

bool ListShowsCurrent(const TableCursor& cursor) {
  return cursor.isOpen() && cursor.hasCurrent() && cursor.currentPosition() >= 0;
}

void SetExactFilterText(TableCursor& cursor, std::string text) {
  Filter filter = Filter::Parse(text, cursor.fields(), ShortDateFormat(), Filter::Constants::Exact);
  cursor.setFilter(std::move(filter), std::move(text));
}

}  // namespace tarabuk
