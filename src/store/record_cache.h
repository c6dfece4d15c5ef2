#pragma once
// The records of a table file as its character fields are read: a few
// blocks of neighbouring records, read from the file when first asked for
// and kept while they are used most recently. A table of a million posts
// then holds no copy of its texts; the page cache of the system holds the
// file, and a pass in record order reads each block once.
#include <cstdint>
#include <vector>

#include "store/binary_io.h"
#include "store/dbf_format.h"

namespace tarabuk {

class RecordCache {
public:
  // The bytes of the record at row, read from file when its block is not
  // held. They stay where they are until this many other blocks were read
  // after them, so two records asked for one after the other can be used
  // together. A record the file does not hold (cut short) reads as blanks.
  static constexpr std::size_t kBlocks = 16;
  const unsigned char* record(const File& file, const DbfLayout& layout, std::uint32_t row) const {
    // A pass asks for the block it read last, record after record.
    Block& b = blocks_[last_];
    if (b.rows > 0 && row >= b.first && row - b.first < b.rows) {
      b.used = ++clock_;
      return b.bytes.data() + static_cast<std::size_t>(row - b.first) * layout.recordLength;
    }
    return find(file, layout, row);
  }

  // This program wrote rec as the record at row: a held block shows it.
  void wrote(const DbfLayout& layout, std::uint32_t row, const unsigned char* rec);
  // The file was written anew (a pack): nothing held is current.
  void clear();

private:
  // A pass in record order reads large blocks; a record asked for out of
  // order (a lookup's candidate) reads only its near neighbours, so that
  // jumping about the file copies little.
  static constexpr std::size_t kPassBytes = 16 * 1024, kJumpBytes = 2 * 1024;
  struct Block {
    std::uint32_t first = 0;  // row of the first record
    std::uint32_t rows = 0;   // records read (0: the slot is free)
    std::uint32_t room = 0;   // records the read asked for
    std::uint64_t used = 0;   // when last asked for
    std::vector<unsigned char> bytes;
  };
  const unsigned char* find(const File& file, const DbfLayout& layout, std::uint32_t row) const;
  mutable Block blocks_[kBlocks];
  mutable std::uint64_t clock_ = 0;
  mutable std::size_t last_ = 0;       // the block asked for last
  mutable std::uint32_t readEnd_ = 0;  // the row after the last block read
  mutable std::vector<unsigned char> blank_;
};

}  // namespace tarabuk
