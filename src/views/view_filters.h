#pragma once
// The filter texts of the views of the two lists, and how the program sets
// the filters it composes around stored or typed texts.
#include <string>

namespace tarabuk {

class TableCursor;

enum class UnsortedView { All, Questions, Replies };

// "not (REPLY_TO='*')", "(VEC<>'RE: *') AND not (REPLY_TO='*')",
// "(VEC='RE: *') AND not (REPLY_TO='*')".
std::string UnsortedViewFilter(UnsortedView view);

// filter narrowed to the posts not attached yet: a list of the unsorted
// table drops a post the moment it is attached, whatever else selects it.
std::string UnattachedOnly(const std::string& filter);

// Sets the view's filter text on the unsorted cursor and switches filtering on.
void ApplyUnsortedView(TableCursor& unsorted, UnsortedView view);

// The cursor's current record is a row of its list. A record inserted
// outside the view stays current for its editing, but the list shows
// another row, and the pane and the list's commands answer that one.
bool ListShowsCurrent(const TableCursor& cursor);

// Sets a filter the program composed around stored or typed texts (a
// folder's name, a question's subject, the user's own name and address):
// each of its constants compares as the whole text, also one ending in "*",
// which the filter language reads as a prefix. The text stays the cursor's
// filter text; filtering is not switched.
void SetExactFilterText(TableCursor& cursor, std::string text);

}  // namespace tarabuk
