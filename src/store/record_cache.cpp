#include "store/record_cache.h"

#include <algorithm>
#include <cstring>

namespace tarabuk {

std::uint32_t RecordCache::rowsPerBlock(const DbfLayout& layout) const {
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kBlockBytes / std::max<std::uint16_t>(layout.recordLength, 1)));
}

const unsigned char* RecordCache::record(const File& file, const DbfLayout& layout, std::uint32_t row) const {
  const std::uint32_t per = rowsPerBlock(layout);
  const std::uint32_t first = row / per * per;
  const std::size_t length = layout.recordLength;
  auto holds = [&](const Block& b) { return b.rows > 0 && b.first == first && row - first < b.rows; };
  ++clock_;
  if (holds(blocks_[last_])) {
    blocks_[last_].used = clock_;
    return blocks_[last_].bytes.data() + (row - first) * length;
  }
  // The block itself when it is held with fewer records than the file now
  // has (records appended since), else the one used longest ago.
  std::size_t slot = 0;
  for (std::size_t i = 0; i < kBlocks; ++i) {
    Block& b = blocks_[i];
    if (holds(b)) {
      b.used = clock_;
      last_ = i;
      return b.bytes.data() + (row - first) * length;
    }
    if (b.rows > 0 && b.first == first) {
      slot = i;
      break;
    }
    if (b.used < blocks_[slot].used) slot = i;
  }
  Block& b = blocks_[slot];
  b.bytes.resize(static_cast<std::size_t>(per) * length);
  b.first = first;
  b.rows = static_cast<std::uint32_t>(file.readAt(layout.recordOffset(first), b.bytes.data(), b.bytes.size()) / length);
  b.used = clock_;
  last_ = slot;
  if (row - first < b.rows) return b.bytes.data() + (row - first) * length;
  // A table file cut short by another program: what is gone reads as blanks.
  blank_.assign(length, ' ');
  return blank_.data();
}

void RecordCache::wrote(const DbfLayout& layout, std::uint32_t row, const unsigned char* rec) {
  const std::uint32_t per = rowsPerBlock(layout);
  const std::uint32_t first = row / per * per;
  for (Block& b : blocks_) {
    if (b.rows == 0 || b.first != first) continue;
    const std::uint32_t at = row - first;
    if (at > b.rows) return;  // records between were never read: the next read takes them all
    std::memcpy(b.bytes.data() + static_cast<std::size_t>(at) * layout.recordLength, rec, layout.recordLength);
    if (at == b.rows) ++b.rows;
    return;
  }
}

void RecordCache::clear() {
  for (Block& b : blocks_) {
    b.rows = 0;
    b.used = 0;
  }
}

}  // namespace tarabuk
