#pragma once
// The posts a message answers, as its In-Reply-To and References headers
// name them by Message-ID, and the form they are kept in with the post: the
// hashes of the Message-IDs (MessageIdHash), nearest first: the one that
// In-Reply-To names, then References from its last entry back, each once,
// at most kAnsweredPosts of them (JoinAnsweredHashes).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

// The Message-IDs a header value names: each text between "<" and ">", or,
// where there is none, the value itself when it is one word with an "@"
// (some mail programs leave the brackets out). Old programs write prose
// around the brackets ("your message of …"), which is no Message-ID.
std::vector<std::string_view> MessageIdsIn(std::string_view value);

// The kept form (see above) of the two headers' values; "" when they name
// nothing.
std::string AnsweredPostsField(std::string_view inReplyTo, std::string_view references);

// The two headers read line by line from a header block: their names in any
// letter case, their values with the continuation lines of a folded header
// joined by a blank. Of a header that comes twice, the first counts.
class ThreadHeaderScan {
public:
  void clear();
  void takeLine(std::string_view line);
  const std::string& inReplyTo() const { return inReplyTo_; }
  const std::string& references() const { return references_; }

private:
  std::string inReplyTo_, references_;
  std::string* openHeader();
  enum class Open { None, InReplyTo, References } open_ = Open::None;  // whose continuation lines follow
  bool sawInReplyTo_ = false, sawReferences_ = false;
};

// The two headers of a message's header block (lines ending in LF or CR LF,
// up to the first empty line).
ThreadHeaderScan ThreadHeadersOf(std::string_view message);

}  // namespace tarabuk
