#include "discussions/folder_discussions.h"

#include "discussions/discussion_ops.h"
#include "settings/folder_names.h"
#include "store/cursor_place.h"
#include "store/filter.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "util/date.h"
#include "views/discussion_views.h"
#include "views/view_filters.h"

namespace tarabuk {

namespace {

// The grids hear of the whole move once, when the view is back.
class QuietCursor {
 public:
  explicit QuietCursor(TableCursor& cursor) : cursor_(cursor) { cursor_.disableControls(); }
  ~QuietCursor() { cursor_.enableControls(); }
  QuietCursor(const QuietCursor&) = delete;
  QuietCursor& operator=(const QuietCursor&) = delete;

 private:
  TableCursor& cursor_;
};

}  // namespace

int SortedTableFolders::count(const std::string& folder) {
  if (!sorted_.isOpen()) return 0;
  Table& table = *sorted_.table();
  const Filter view =
      Filter::Parse(FolderCondition(folder), sorted_.fields(), ShortDateFormat(), Filter::Constants::Exact);
  int n = 0;
  const auto counted = [&](std::uint32_t row) {
    if (!table.deleted(row) && view.matches(table, row)) ++n;
  };
  if (const auto rows = view.candidates(table)) {
    for (const std::uint32_t row : *rows) counted(row);
  } else {
    for (std::uint32_t row = 0; row < table.rowCount(); ++row) counted(row);
  }
  return n;
}

void SortedTableFolders::move(const std::string& from, const std::string& to) {
  if (!sorted_.isOpen() || SameStoredFolder(from, to)) return;
  QuietCursor quiet(sorted_);
  CursorPlace place(sorted_);
  try {
    SetExactFilterText(sorted_, FolderCondition(from));
    sorted_.setFiltered(true);
    // A moved discussion leaves the view and the next one becomes current.
    while (sorted_.hasCurrent() && sorted_.recordCount() > 0) MoveDiscussion(sorted_, to);
    sorted_.flush();
  } catch (...) {
    sorted_.cancel();
    place.restore();
    throw;
  }
  place.restore();
}

}  // namespace tarabuk
