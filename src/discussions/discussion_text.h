#pragma once
// A discussion's text is its question's text followed by one reply block per
// reply; the reply filter finds the replies that belong to a discussion.
#include <optional>
#include <string>

#include "util/date.h"
#include "util/reply_blocks.h"  // ReplyBlock

namespace tarabuk {

// The unattached posts with the subject "RE: " + subject (or "RE: " + what
// follows its first colon, or "RE: " + the subject without the list's tag
// that an earlier version kept), dated from date to ten days after it. Set
// by SetExactFilterText: a subject ending in "*" takes its own replies only.
std::string ReplyFilter(const std::string& subject, std::optional<Date> date);

}  // namespace tarabuk
