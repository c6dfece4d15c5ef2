#pragma once
// The rules' keyword lists as one automaton: which list is the first one
// that a text holds a keyword of, found in one pass over the text, however
// many lists and keywords there are. The questions pass asks this of every
// question's subject and text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

class KeywordLists {
public:
  // Keywords are upper-cased (UpperCaseCE) already; an empty one is held by
  // no text.
  explicit KeywordLists(const std::vector<std::vector<std::string>>& lists);

  // The first list, below limit, with a keyword that UpperCaseCE(text)
  // holds; limit when there is none.
  std::size_t firstHeld(std::string_view text, std::size_t limit) const;

private:
  static constexpr std::uint32_t kNoList = UINT32_MAX;
  bool fallback_ = false;  // too many keywords for the table: searched one by one
  std::vector<std::vector<std::string>> lists_;
  std::uint32_t classes_ = 1;
  std::uint16_t classOf_[256] = {};   // a text byte's class: that of its capital
  std::vector<std::uint32_t> next_;   // state * classes_ + class -> state
  std::vector<std::uint32_t> first_;  // state -> the first list a keyword ending there belongs to
};

}  // namespace tarabuk
