#pragma once
// A set of a table's rows as one bit per row, cleared again by the same rows
// so that it is all clear between uses.
#include <cstdint>
#include <vector>

namespace tarabuk {

inline void markRows(std::vector<std::uint64_t>& marks, const std::vector<std::uint32_t>& rows,
                     std::uint32_t rowCount) {
  const std::size_t words = (static_cast<std::size_t>(rowCount) + 63) / 64;
  if (marks.size() < words) marks.resize(words, 0);
  for (const auto r : rows) marks[r >> 6] |= std::uint64_t{1} << (r & 63);
}
inline void clearRows(std::vector<std::uint64_t>& marks, const std::vector<std::uint32_t>& rows) {
  for (const auto r : rows) marks[r >> 6] = 0;
}
inline bool marked(const std::vector<std::uint64_t>& marks, std::uint32_t row) {
  return (marks[row >> 6] >> (row & 63)) & 1;
}

}  // namespace tarabuk
