#pragma once
// The dBASE IV production index file (.mdx): named tags, each a B-tree of
// fixed-length keys over the record numbers of its table.
//
// The engine keeps its working indexes in memory and hands them here whole
// when a table is created, packed or closed; writeMdx serialises them so that
// other dBASE tools can read the user's data, and readMdx reads a file back
// so the engine can tell whether an existing index still matches its table.
//
// Layout (all numbers little-endian; a page is 512 bytes, a block two pages):
//
//   pages 0-3    file header (bytes 0-47) and the tag table: a head entry at
//                512, then one 32-byte entry per tag from 544
//   per tag      a tag header block, then the tree blocks: leaves first,
//                then each interior level, the root last
//
// File header: 0 version (2); 1-3 created YY MM DD (YY = year - 1900);
// 4-19 data file name without extension; 20 pages per block; 22 block size
// in bytes; 24 production flag; 25 entries in the tag table (48); 26 length
// of an entry (32); 28 tags in use; 30 next tag number; 31 0x1B; 32 pages in
// the file; 36 first free page (0); 40 free blocks (0); 44-46 updated YY MM DD.
//
// Tag table entry: 0 page of the tag header; 4-14 tag name, NUL-padded;
// 15 key format (0x10); 16, 17, 18 the tag threads: left child, right child
// and parent in a binary tree of the tag names, as 1-based entry numbers;
// 19 0x02; 20 key type. The head entry's right thread names the root tag.
//
// Tag header: 0 root page; 4 pages of tree blocks; 8 key format (0x10,
// +0x40 unique); 9 key type; 11 0x1B; 12 key length; 14 keys per block;
// 16 secondary key type (0 for character keys); 18 key item length (key
// length + 4, rounded up to a multiple of 4); 20 serial number; 23 unique
// flag; 24 the key expression, NUL-terminated (at most 220 characters);
// 245 has a FOR clause; 246 has keys; 248 first leaf page; 252 last leaf
// page; 257-259 created YY MM DD; 480 1 when the expression is a bare field.
//
// Tree block: 0 number of keys n; 4 (0); from 8 n items of a 4-byte pointer
// followed by the key, padded with NULs to the item length. In a leaf the
// pointer is a record number and the 4 bytes after the last item are 0; in an
// interior block it is the page of a child, the key is the highest key below
// that child, and a last pointer after the n items names the child holding
// the keys above them. Readers tell the two apart by that last pointer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/clock.h"

namespace tarabuk {

// A damaged, foreign or unwritable index file, or tags that cannot be written.
// The text is Windows-1250 and names the file.
class MdxError : public std::runtime_error {
public:
  explicit MdxError(const std::string& message) : std::runtime_error(message) {}
};

struct MdxKey {
  std::string bytes;       // exactly the tag's key length
  std::uint32_t record;    // 1-based record number
};

struct MdxTag {
  std::string name;        // 1-10 characters: a letter, then letters, digits, "_"
  std::string expression;  // e.g. "VEC+DTOS(DATUM)", at most 220 characters
  char keyType = 'C';      // only character keys are written
  int keyLength = 0;       // 1-100
  std::vector<MdxKey> keys;  // in the tag's order
  // Or, for many keys without a string each: the key of record r at
  // (r - 1) * keyLength of keysByRecord, and the records in the tag's order.
  std::string keysByRecord;
  std::vector<std::uint32_t> records;
};

// Writes a complete index to a temporary name beside `path` and renames it
// over `path`, so a crash leaves either the old file or the new one.
// `dataFileName` is the table file's base name ("zaradene"), at most 16 bytes.
// Throws MdxError for tags that break the limits above and for write errors;
// the old file is then left as it was.
void writeMdx(const std::filesystem::path& path, const std::string& dataFileName,
              const std::vector<MdxTag>& tags, const Clock& clock = SystemClock());

// The temporary name writeMdx writes beside `path`. A kill during the write
// leaves it; whoever opens the table next for writing removes it.
std::filesystem::path mdxTempPath(const std::filesystem::path& path);

struct MdxTagInfo {
  std::string name;
  std::string expression;
  char keyType = 'C';
  int keyLength = 0;
  bool unique = false;
  int levels = 0;                      // 1 when the root is a leaf
  std::vector<std::uint32_t> records;  // in tree order
  std::vector<std::string> keys;       // in tree order, only when asked for
};

struct MdxInfo {
  std::string dataFileName;
  bool keysAccepted = true;  // false when a key check turned a key down
  int blockSize = 0;
  std::vector<MdxTagInfo> tags;  // in tag table order
};

// Reads the tags and walks every tree. Every offset, count and length is
// checked against the file; a damaged or foreign file throws MdxError naming
// the file, and a tree that reaches a block twice counts as damaged.
// check, when given, sees every leaf key as it is read (the tag's place in
// the tag table, the record, the key bytes); the first key it turns down
// ends the walk with keysAccepted false.
using MdxKeyCheck = std::function<bool(std::size_t tag, std::uint32_t record, std::string_view key)>;
MdxInfo readMdx(const std::filesystem::path& path, bool withKeys = false, const MdxKeyCheck* check = nullptr);

// What an index file notes of its table file when its keys were last found
// to be the table's: while the table file still shows the same, the keys
// need no check at the next open. A fresh index file notes nothing. Kept in
// bytes of the file header that dBASE leaves unused.
struct MdxStamp {
  std::uint64_t size = 0;
  std::uint64_t modifiedNs = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t records = 0;
  std::uint32_t edits = 0;  // the table header's count of edits
  bool operator==(const MdxStamp&) const = default;
};
// The stamp the file holds; nothing when it holds none or cannot be read.
std::optional<MdxStamp> readMdxStamp(const std::filesystem::path& path);
// Writes the stamp into the file's header in place, keeping the file's
// modification time; false when it cannot.
bool writeMdxStamp(const std::filesystem::path& path, const MdxStamp& stamp);

}  // namespace tarabuk
