#include "discussions/keyword_lists.h"

#include <algorithm>
#include <deque>

#include "util/text.h"

namespace tarabuk {
namespace {

// Beyond this many table cells (4 bytes each) the keywords are searched one
// by one instead; settings as people write them stay far below.
constexpr std::size_t kMaxCells = std::size_t(1) << 23;

}  // namespace

KeywordLists::KeywordLists(const std::vector<std::vector<std::string>>& lists) {
  // Classes: one for each byte that some keyword holds, 0 for every other.
  std::uint16_t keywordClass[256] = {};
  for (const auto& list : lists)
    for (const auto& k : list)
      for (const char c : k) {
        auto& cls = keywordClass[static_cast<unsigned char>(c)];
        if (cls == 0) cls = static_cast<std::uint16_t>(classes_++);
      }
  std::string bytes(256, '\0');
  for (int b = 0; b < 256; ++b) bytes[static_cast<std::size_t>(b)] = static_cast<char>(b);
  const std::string upper = UpperCaseCE(bytes);  // byte by byte
  for (int b = 0; b < 256; ++b) classOf_[b] = keywordClass[static_cast<unsigned char>(upper[static_cast<std::size_t>(b)])];

  std::size_t nodes = 1;
  for (const auto& list : lists)
    for (const auto& k : list) nodes += k.size();
  if (nodes * classes_ > kMaxCells) {
    fallback_ = true;
    lists_ = lists;
    return;
  }

  // The trie of the keywords; 0 is the root and no node is ever 0's child,
  // so 0 in a cell means "not set" until the links are filled in.
  next_.assign(classes_, 0);
  first_.assign(1, kNoList);
  for (std::size_t i = 0; i < lists.size(); ++i)
    for (const auto& k : lists[i]) {
      if (k.empty()) continue;
      std::uint32_t s = 0;
      for (const char c : k) {
        const std::size_t cell = s * classes_ + keywordClass[static_cast<unsigned char>(c)];
        if (next_[cell] == 0) {
          next_[cell] = static_cast<std::uint32_t>(first_.size());
          first_.push_back(kNoList);
          next_.resize(next_.size() + classes_, 0);
        }
        s = next_[cell];
      }
      first_[s] = std::min(first_[s], static_cast<std::uint32_t>(i));
    }

  // Breadth first, each state takes the transitions missing from it from the
  // longest proper suffix of its text that is a state too, and that state's
  // lists, since a keyword ending there ends here as well.
  std::vector<std::uint32_t> suffix(first_.size(), 0);
  std::deque<std::uint32_t> queue;
  for (std::uint32_t c = 0; c < classes_; ++c)
    if (const std::uint32_t child = next_[c]) queue.push_back(child);
  while (!queue.empty()) {
    const std::uint32_t s = queue.front();
    queue.pop_front();
    first_[s] = std::min(first_[s], first_[suffix[s]]);
    for (std::uint32_t c = 0; c < classes_; ++c) {
      std::uint32_t& cell = next_[s * classes_ + c];
      const std::uint32_t viaSuffix = next_[suffix[s] * classes_ + c];
      if (cell == 0) {
        cell = viaSuffix;
      } else {
        suffix[cell] = viaSuffix;
        queue.push_back(cell);
      }
    }
  }
}

std::size_t KeywordLists::firstHeld(std::string_view text, std::size_t limit) const {
  if (fallback_) {
    const std::string upper = UpperCaseCE(text);
    for (std::size_t i = 0; i < std::min(limit, lists_.size()); ++i)
      for (const auto& k : lists_[i])
        if (!k.empty() && upper.find(k) != std::string::npos) return i;
    return limit;
  }
  std::size_t best = limit;
  if (best == 0) return best;
  std::uint32_t s = 0;
  for (const char c : text) {
    s = next_[s * classes_ + classOf_[static_cast<unsigned char>(c)]];
    if (first_[s] < best) {
      best = first_[s];
      if (best == 0) break;
    }
  }
  return best;
}

}  // namespace tarabuk
