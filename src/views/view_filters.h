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

// Sets the view's filter text on the unsorted cursor and switches filtering on.
void ApplyUnsortedView(TableCursor& unsorted, UnsortedView view);

// Sets a filter the program composed around stored or typed texts (a
// folder's name, a question's subject, the user's own name and address):
// each of its constants compares as the whole text, also one ending in "*",
// which the filter language reads as a prefix. The text stays the cursor's
// filter text; filtering is not switched.
void SetExactFilterText(TableCursor& cursor, std::string text);

}  // namespace tarabuk
