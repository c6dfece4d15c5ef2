#pragma once
// The filter texts of the views of the two lists.
#include <string>

namespace tarabuk {

class TableCursor;

enum class UnsortedView { All, Questions, Replies };

// "not (REPLY_TO='*')", "(VEC<>'RE: *') AND not (REPLY_TO='*')",
// "(VEC='RE: *') AND not (REPLY_TO='*')".
std::string UnsortedViewFilter(UnsortedView view);

// Sets the view's filter text on the unsorted cursor and switches filtering on.
void ApplyUnsortedView(TableCursor& unsorted, UnsortedView view);

}  // namespace tarabuk
