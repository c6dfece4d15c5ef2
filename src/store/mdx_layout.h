#pragma once
// The layout of a dBASE IV production index file (.mdx): its page and block
// sizes, the byte offsets of the file header, the tag table, the tag headers
// and the tree blocks. Shared by the writer and the reader of the file; the
// little-endian numbers in them are binary_io's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/binary_io.h"

namespace tarabuk::mdx_layout {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kPagesPerBlock = 2;
constexpr std::uint32_t kBlock = kPage * kPagesPerBlock;
constexpr std::uint32_t kHeaderPages = 4;  // file header and tag table
constexpr std::size_t kHeaderBytes = kHeaderPages * kPage;
constexpr std::size_t kTagTableHead = 512;
constexpr std::size_t kTagTable = 544;
constexpr std::size_t kEntryLength = 32;
constexpr int kTableEntries = 48;
constexpr std::size_t kMaxTags = (kHeaderBytes - kTagTable) / kEntryLength;  // 47
constexpr int kMaxKeyLength = 100;
constexpr std::size_t kExpressionAt = 24;
constexpr std::size_t kMaxExpression = 220;
constexpr std::size_t kMaxDataFileName = 16;
constexpr std::uint8_t kVersion = 2;
constexpr std::uint8_t kKeyFormat = 0x10;
constexpr std::uint8_t kUniqueFormat = 0x40;
constexpr std::uint8_t kTagEntryReserved = 0x02;  // what dBASE IV writes in its reserved byte
constexpr std::uint8_t kHeaderMarker = 0x1B;      // likewise

// Byte offsets of the file header (page 0).
namespace file_header {
constexpr std::size_t kVersion = 0;
constexpr std::size_t kCreated = 1;        // YY MM DD, years from 1900
constexpr std::size_t kDataFileName = 4;   // 16 bytes, NUL-padded
constexpr std::size_t kPagesPerBlock = 20;
constexpr std::size_t kBlockSize = 22;     // in bytes
constexpr std::size_t kProduction = 24;    // 1: opened with its table
constexpr std::size_t kTableEntries = 25;  // room in the tag table
constexpr std::size_t kEntryLength = 26;
constexpr std::size_t kTagCount = 28;
constexpr std::size_t kNextTagEntry = 30;
constexpr std::size_t kMarker = 31;
constexpr std::size_t kPageCount = 32;
constexpr std::size_t kUpdated = 44;       // YY MM DD
constexpr std::size_t kTagTableInUse = kTagTableHead + 17;
constexpr std::size_t kStamp = 64;  // ours, in bytes dBASE leaves zero
}  // namespace file_header

// Byte offsets of an entry of the tag table.
namespace tag_entry {
constexpr std::size_t kHeaderPage = 0;
constexpr std::size_t kName = 4;  // 11 bytes, NUL-padded
constexpr std::size_t kNameLength = 11;
constexpr std::size_t kKeyFormat = 15;
constexpr std::size_t kLeftThread = 16;  // the tag names' binary tree, 1-based entries
constexpr std::size_t kRightThread = 17;
constexpr std::size_t kParentThread = 18;
constexpr std::size_t kReserved = 19;
constexpr std::size_t kKeyType = 20;
}  // namespace tag_entry

// Byte offsets of a tag's header block.
namespace tag_header {
constexpr std::size_t kRootPage = 0;
constexpr std::size_t kTreePages = 4;
constexpr std::size_t kKeyFormat = 8;
constexpr std::size_t kKeyType = 9;
constexpr std::size_t kMarker = 11;
constexpr std::size_t kKeyLength = 12;
constexpr std::size_t kKeysPerBlock = 14;
constexpr std::size_t kSecondaryKeyType = 16;
constexpr std::size_t kItemLength = 18;
constexpr std::size_t kInUse = 20;
constexpr std::size_t kUnique = 23;
constexpr std::size_t kExpression = kExpressionAt;
constexpr std::size_t kHasKeys = 246;
constexpr std::size_t kFirstLeafPage = 248;
constexpr std::size_t kLastLeafPage = 252;
constexpr std::size_t kUpdated = 257;       // YY MM DD
constexpr std::size_t kBareFieldName = 480;  // 1: the expression is one field
}  // namespace tag_header

// Byte offsets of a tree block: the count of keys, a spare word, then the
// items (a record or child page number and the key), then the last child.
namespace tree_block {
constexpr std::size_t kKeyCount = 0;
constexpr std::size_t kFirstItem = 8;
constexpr std::size_t kItemKey = 4;  // within an item, after its number
}  // namespace tree_block

inline std::string num(std::uint64_t n) { return std::to_string(n); }

// Key length plus the 4-byte pointer, rounded up to whole 4-byte words.
inline int itemLength(int keyLength) { return (keyLength + 4 + 3) / 4 * 4; }

// Items that fit a block together with the count, the spare word and the
// last pointer of an interior block.
inline std::uint32_t itemsPerBlock(std::uint32_t blockSize, std::uint32_t itemLen) {
  return (blockSize - 12) / itemLen;
}

}  // namespace tarabuk::mdx_layout
