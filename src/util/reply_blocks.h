#pragma once
// A discussion's text is its question's text followed by one reply block per
// reply appended to it.
#include <string>
#include <string_view>

namespace tarabuk {

// CR, 70 underscores, CR, sender, ", e-mail:", address, CR, 70 underscores,
// CR, CR, the reply's text.
std::string ReplyBlock(const std::string& sender, const std::string& address, const std::string& text);
// Where in the block of sender its address begins.
std::size_t ReplyBlockAddressAt(const std::string& sender);

// How many reply blocks the text holds: each header of a block (the two
// rules around a one-line "sender, e-mail:address") counts once, wherever it
// stands; a lone rule that a post drew itself counts for nothing.
int CountReplyBlocks(std::string_view text);

}  // namespace tarabuk
