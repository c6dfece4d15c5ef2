#pragma once
// The table of contents of a discussion: one entry for its question and one
// for each reply block its text holds, in the order of the text, with where
// each post begins, so a reader can go from post to post of a long text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/date.h"

namespace tarabuk {

class TableCursor;

struct ContentsEntry {
  std::string sender;   // Windows-1250, as the text or the row holds it
  std::string address;
  std::optional<Date> date;  // the question's from its row; a reply's when known
  // The first line of the post's own text that is not blank, trimmed and
  // cut to kContentsLineWidth bytes; "" for a post without text.
  std::string firstLine;
  // Where the post begins in the text: 0 for the question, the opening CR of
  // a reply's block.
  std::size_t offset = 0;
  // The line of the shown text that the post's first line is (CR, LF and
  // CR LF each end one line): 0 for the question, a block's upper rule for
  // a reply.
  int line = 0;
};

inline constexpr std::size_t kContentsLineWidth = 200;

// The sender, address and date of the discussion's row.
struct DiscussionQuestion {
  std::string sender;
  std::string address;
  std::optional<Date> date;
};

// The question's entry first, always, then one entry per reply block. A text
// without blocks (the question alone, or a text another program wrote) gives
// the one entry.
std::vector<ContentsEntry> DiscussionContents(std::string_view text, const DiscussionQuestion& question);

// The entry the shown line belongs to: the last one that begins on it or
// above it; -1 when there is none.
int ContentsEntryAtLine(const std::vector<ContentsEntry>& entries, int line);

// The dates of the replies, from the posts the unsorted table keeps after
// they were attached (sender, date and subject stay there): each block takes
// the earliest unused attached post of its sender, with a subject of
// "RE: " and a part of the discussion's subject, dated in the discussion's
// ten days; a block that finds none keeps no date. Reads the rows without
// moving the cursor.
void DateReplies(std::vector<ContentsEntry>& entries, TableCursor& unsorted, std::string_view subject,
                 std::optional<Date> discussionDate);

}  // namespace tarabuk
