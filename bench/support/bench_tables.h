#pragma once
// The post tables of a benchmark data set, written the way the importers and
// the sorting run write them.
#include <filesystem>
#include <string>

#include "support/post_data.h"
#include "util/date.h"

namespace tarabuk {
class TableCursor;
}

namespace tarabuk::bench {

std::string DateText(Date d);

// The importers' way of adding a post: inserted and posted with its record
// number. asSorted stores a post the sorting run took as it left it:
// attached ("*"), its text emptied.
void AddPost(TableCursor& c, const BenchPost& p, bool asSorted = false);
// A discussion as the sorting run makes it, with the given text.
void AddDiscussion(TableCursor& c, const BenchDiscussion& d, const std::string& text);

// A new "zaradene" in folder with every discussion of data. With waste, every
// third discussion with replies gets its last reply appended by a later run,
// which writes the grown text to new memo blocks and leaves the old ones dead.
void BuildSortedTable(const BenchData& data, const std::filesystem::path& folder, bool withWaste);
// A new "nezaradene" in folder with every post of data; the posts sorted into
// a discussion are marked attached and lose their text.
void BuildUnsortedTable(const BenchData& data, const std::filesystem::path& folder);

}  // namespace tarabuk::bench
