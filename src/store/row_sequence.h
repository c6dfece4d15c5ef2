#pragma once
// The selected rows of a cursor, in the cursor's order. Long commands remove
// and insert rows one at a time in the middle of sets of 100 000, so the rows
// are kept in chunks: both cost the size of a chunk, not of the set.
#include <cstdint>
#include <vector>

namespace tarabuk {

class RowSequence {
public:
  void assign(const std::vector<std::uint32_t>& rows);
  void clear();
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t at(std::size_t position) const;
  void insert(std::size_t position, std::uint32_t row);
  void erase(std::size_t position);
  // The first position whose row is not less than row by less(a, b).
  template <class Less>
  std::size_t lowerBound(std::uint32_t row, Less less) const;
  // Position of row, found by a scan; size() when absent.
  std::size_t find(std::uint32_t row) const;
  std::vector<std::uint32_t> toVector() const;

private:
  static constexpr std::size_t kChunk = 1024;
  // Chunk holding position, with the position of its first row.
  std::size_t locate(std::size_t position, std::size_t& chunkStart) const;
  std::vector<std::vector<std::uint32_t>> chunks_;
  std::size_t size_ = 0;
  mutable std::size_t cacheChunk_ = 0, cacheStart_ = 0;
};

template <class Less>
std::size_t RowSequence::lowerBound(std::uint32_t row, Less less) const {
  // Find the first chunk whose last row is not less than row, then search in it.
  std::size_t start = 0;
  for (const auto& chunk : chunks_) {
    if (less(chunk.back(), row)) {
      start += chunk.size();
      continue;
    }
    std::size_t lo = 0, hi = chunk.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (less(chunk[mid], row))
        lo = mid + 1;
      else
        hi = mid;
    }
    return start + lo;
  }
  return start;
}

}  // namespace tarabuk
