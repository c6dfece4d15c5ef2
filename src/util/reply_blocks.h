#pragma once
// A discussion's text is its question's text followed by one reply block per
// reply appended to it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarabuk {

// CR, 70 underscores, CR, sender, ", e-mail:", address, CR, 70 underscores,
// CR, CR, the reply's text.
std::string ReplyBlock(const std::string& sender, const std::string& address, const std::string& text);
// Where in the block of sender its address begins.
std::size_t ReplyBlockAddressAt(const std::string& sender);

// Where one reply block stands in a discussion's text; offsets into it.
struct ReplyBlockAt {
  std::size_t start = 0;       // the CR that opens the block
  std::size_t header = 0;      // "sender, e-mail:address"
  std::size_t headerEnd = 0;   // the CR that ends that line
  std::size_t textStart = 0;   // the reply's own text, up to the next block
  std::string_view sender;     // views into the text handed in
  std::string_view address;
};

// The first block whose opening CR stands at or after from. A block's header
// is the two rules around a one-line "sender, e-mail:address"; a lone rule
// that a post drew itself, or a header cut off, is no block.
std::optional<ReplyBlockAt> NextReplyBlock(std::string_view text, std::size_t from = 0);

// How many reply blocks the text holds, each counted once wherever it stands.
int CountReplyBlocks(std::string_view text);

}  // namespace tarabuk
