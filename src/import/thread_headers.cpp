#include "import/thread_headers.h"

#include <algorithm>

#include "import/header_block.h"
#include "store/post_tables.h"
#include "util/fingerprint.h"

namespace tarabuk {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string_view> MessageIdsIn(std::string_view value) {
  std::vector<std::string_view> ids;
  for (std::size_t at = value.find('<'); at != std::string_view::npos; at = value.find('<', at + 1)) {
    const std::size_t close = value.find('>', at + 1);
    if (close == std::string_view::npos) break;
    const std::string_view id = trimmed(value.substr(at + 1, close - at - 1));
    if (!id.empty()) ids.push_back(id);
    at = close;
  }
  if (!ids.empty()) return ids;
  const std::string_view word = trimmed(value);
  if (word.find('@') != std::string_view::npos &&
      std::none_of(word.begin(), word.end(), isBlank) && word.find('<') == std::string_view::npos)
    ids.push_back(word);
  return ids;
}

std::string AnsweredPostsField(std::string_view inReplyTo, std::string_view references) {
  std::vector<std::string> hashes;
  const auto take = [&](std::string_view id) {
    if (hashes.size() >= kAnsweredPosts) return;
    std::string h = MessageIdHash(id);
    if (!h.empty() && std::find(hashes.begin(), hashes.end(), h) == hashes.end()) hashes.push_back(std::move(h));
  };
  // A reply's In-Reply-To names the post it answers; where a program wrote
  // more than one, the first.
  if (const auto ids = MessageIdsIn(inReplyTo); !ids.empty()) take(ids.front());
  const auto refs = MessageIdsIn(references);
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) take(*it);
  return JoinAnsweredHashes(hashes);
}

void ThreadHeaderScan::clear() { *this = ThreadHeaderScan(); }

std::string* ThreadHeaderScan::openHeader() {
  switch (open_) {
    case Open::InReplyTo: return &inReplyTo_;
    case Open::References: return &references_;
    case Open::None: break;
  }
  return nullptr;
}

void ThreadHeaderScan::takeLine(std::string_view line) {
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    if (std::string* open = openHeader()) {
      const std::string_view more = trimmed(line);
      if (!more.empty()) {
        if (!open->empty()) *open += ' ';
        open->append(more);
      }
    }
    return;
  }
  open_ = Open::None;
  const auto take = [&](std::string_view name, std::string& to, bool& seen, Open which) {
    if (seen || !HeaderNameIs(line, name)) return false;
    seen = true;
    to = trimmed(line.substr(name.size()));
    open_ = which;
    return true;
  };
  take("IN-REPLY-TO:", inReplyTo_, sawInReplyTo_, Open::InReplyTo) ||
      take("REFERENCES:", references_, sawReferences_, Open::References);
}

ThreadHeaderScan ThreadHeadersOf(std::string_view message) {
  ThreadHeaderScan scan;
  ForEachHeaderLine(message, [&](std::string_view line) {
    scan.takeLine(line);
    return true;
  });
  return scan;
}

}  // namespace tarabuk
