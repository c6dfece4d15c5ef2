#pragma once
// The discussion list's views (the node selected in the folder tree, in or
// out of favourites mode), the age text of the post header, and ordering a
// list by a clicked column title.
#include <optional>
#include <string>

#include "util/clock.h"
#include "util/date.h"
#include "store/filter_terms.h"

namespace tarabuk {

class SettingsModel;
class TableCursor;

struct DiscussionViewContext {
  bool favouritesMode = false;
  std::string ownName;     // "Ja" / "Moje meno"
  std::string ownAddress;  // "Ja" / "E-mail"
};

// The filter of the node's view, or nullopt when the view is every
// discussion (filtering off). Its texts are compared whole, so a folder or
// own name ending in "*" does not select the longer ones, and its days are
// days, not texts in the user's date format.
std::optional<FilterTerm> DiscussionViewFilter(const std::string& nodeText, const DiscussionViewContext& context,
                                                const Clock& clock = SystemClock());

// "Diskusia='folder'": the discussions filed under folder, its name cut to
// the 20 characters that DISKUSIA keeps, as the commands that file them cut it.
std::string FolderCondition(const std::string& folder);
// The same as a composed filter.
FilterTerm FolderTerm(const std::string& folder);

// Applies the view of the selected node to the sorted cursor (no node:
// filtering off); returns the number of discussions it selects.
int ApplyDiscussionView(TableCursor& sorted, const std::optional<std::string>& selectedNode,
                        const DiscussionViewContext& context, const Clock& clock = SystemClock());

// "0 dní", "1 deň", "3 dni", "1m. 1 deň", "2 roky", ... for the days between
// a record's date and today (a later date counts as 0).
std::string AgeText(int days);
// Days from date to today; 0 for no date.
int DaysSince(std::optional<Date> date, const Clock& clock = SystemClock());

enum class ListKind { Discussions, Unsorted };
// The index that a click on the column title chooses: "VEC", "DATUM", "OD",
// "DISKUSIA"; empty for a title that names none.
std::string IndexForColumnTitle(ListKind list, const std::string& title);

}  // namespace tarabuk
