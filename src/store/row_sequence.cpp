#include "store/row_sequence.h"

#include <algorithm>

namespace tarabuk {

void RowSequence::assign(const std::vector<std::uint32_t>& rows) {
  // The chunks there are keep their room: a set made anew for each post of
  // an import takes no allocation.
  const std::size_t chunks = (rows.size() + kChunk - 1) / kChunk;
  chunks_.resize(chunks);
  for (std::size_t c = 0; c < chunks; ++c)
    chunks_[c].assign(rows.begin() + static_cast<std::ptrdiff_t>(c * kChunk),
                      rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), (c + 1) * kChunk)));
  size_ = rows.size();
  cacheChunk_ = cacheStart_ = 0;
}

void RowSequence::clear() {
  chunks_.clear();
  size_ = 0;
  cacheChunk_ = cacheStart_ = 0;
}

std::size_t RowSequence::locate(std::size_t position, std::size_t& chunkStart) const {
  std::size_t c = 0, start = 0;
  if (cacheChunk_ < chunks_.size() && cacheStart_ <= position) {
    c = cacheChunk_;
    start = cacheStart_;
  }
  while (c < chunks_.size() && position >= start + chunks_[c].size()) {
    start += chunks_[c].size();
    ++c;
  }
  cacheChunk_ = c;
  cacheStart_ = start;
  chunkStart = start;
  return c;
}

std::uint32_t RowSequence::at(std::size_t position) const {
  std::size_t start = 0;
  const std::size_t c = locate(position, start);
  return chunks_[c][position - start];
}

void RowSequence::insert(std::size_t position, std::uint32_t row) {
  if (chunks_.empty()) {
    chunks_.push_back({row});
    size_ = 1;
    return;
  }
  std::size_t start = 0, c = 0;
  if (position >= size_) {
    c = chunks_.size() - 1;
    start = size_ - chunks_[c].size();
  } else {
    c = locate(position, start);
  }
  auto& chunk = chunks_[c];
  chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(position - start), row);
  ++size_;
  if (chunk.size() > 2 * kChunk) {
    std::vector<std::uint32_t> tail(chunk.begin() + static_cast<std::ptrdiff_t>(kChunk), chunk.end());
    chunk.resize(kChunk);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(tail));
  }
  cacheChunk_ = cacheStart_ = 0;
}

void RowSequence::erase(std::size_t position) {
  std::size_t start = 0;
  const std::size_t c = locate(position, start);
  auto& chunk = chunks_[c];
  chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(position - start));
  --size_;
  if (chunk.empty()) chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
  cacheChunk_ = cacheStart_ = 0;
}

std::size_t RowSequence::find(std::uint32_t row) const {
  std::size_t start = 0;
  for (const auto& chunk : chunks_) {
    const auto it = std::find(chunk.begin(), chunk.end(), row);
    if (it != chunk.end()) return start + static_cast<std::size_t>(it - chunk.begin());
    start += chunk.size();
  }
  return size_;
}

std::vector<std::uint32_t> RowSequence::toVector() const {
  std::vector<std::uint32_t> out;
  out.reserve(size_);
  for (const auto& chunk : chunks_) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

}  // namespace tarabuk
