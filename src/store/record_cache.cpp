#include "store/record_cache.h"

#include <algorithm>
#include <cstring>

namespace tarabuk {

const unsigned char* RecordCache::find(const File& file, const DbfLayout& layout, std::uint32_t row) const {
  const std::size_t length = std::max<std::size_t>(layout.recordLength, 1);
  auto at = [&](const Block& b) { return b.bytes.data() + static_cast<std::size_t>(row - b.first) * length; };
  auto holds = [&](const Block& b) { return b.rows > 0 && row >= b.first && row - b.first < b.rows; };
  ++clock_;
  std::size_t slot = 0;
  for (std::size_t i = 0; i < kBlocks; ++i) {
    Block& b = blocks_[i];
    if (holds(b)) {
      b.used = clock_;
      last_ = i;
      return at(b);
    }
    if (b.used < blocks_[slot].used) slot = i;
  }
  // Not held: a record a little after the last block read continues a
  // pass, also one that skips the records a filter leaves out.
  const auto passRoom = static_cast<std::uint32_t>(std::max<std::size_t>(1, kPassBytes / length));
  const bool pass = row >= readEnd_ && row - readEnd_ < passRoom;
  const auto room = pass ? passRoom : static_cast<std::uint32_t>(std::max<std::size_t>(1, kJumpBytes / length));
  Block& b = blocks_[slot];
  b.first = pass ? row : row / room * room;
  b.room = room;
  b.bytes.resize(static_cast<std::size_t>(room) * length);
  b.rows = static_cast<std::uint32_t>(file.readAt(layout.recordOffset(b.first), b.bytes.data(), b.bytes.size()) / length);
  b.used = clock_;
  last_ = slot;
  readEnd_ = b.first + b.rows;
  if (holds(b)) return at(b);
  // A table file cut short by another program: what is gone reads as blanks.
  b.rows = 0;
  blank_.assign(length, ' ');
  return blank_.data();
}

void RecordCache::wrote(const DbfLayout& layout, std::uint32_t row, const unsigned char* rec) {
  for (Block& b : blocks_) {
    if (b.rows == 0 || row < b.first) continue;
    const std::uint32_t at = row - b.first;
    // A record appended right after a block that has room joins it.
    if (at > b.rows || (at == b.rows && b.rows == b.room)) continue;
    std::memcpy(b.bytes.data() + static_cast<std::size_t>(at) * layout.recordLength, rec, layout.recordLength);
    if (at == b.rows) ++b.rows;
  }
}

void RecordCache::clear() {
  for (Block& b : blocks_) {
    b.rows = 0;
    b.used = 0;
  }
  readEnd_ = 0;
}

}  // namespace tarabuk
