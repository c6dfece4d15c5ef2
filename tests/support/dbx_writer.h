#pragma once
// Builds Outlook Express 5 store files for the tests, laid out as real ones
// are (the public descriptions of the format: the oedbx notes, libdbx's
// notes):
//
// - a 0x24BC-byte file header with the signature of a message file or of
//   the folder index, the segment fields (last variable segment, 0xC000 long;
//   last tree segment, 0x3E1C long; last message segment, 0xF780 long; the
//   used space of each), the highest item index, the used size of the file,
//   the item count at 0xC4 and the tree's root at 0xE4; the file info behind
//   it;
// - item records ("indexed info") in variable segments, their properties
//   sorted by id, texts NUL-terminated, the data area padded to 4 bytes;
// - a B-tree of 0x27C-byte nodes in tree segments, each node with its first
//   child (8), parent (12), node id and entry count (16), the number of items
//   below its first child (20), and entries of record, child and the number
//   of items below that child; nodes are stored children first, so the root
//   is not what starts the last tree segment;
// - message texts in 0x210-byte blocks (own position, 0x200, text length,
//   next block, 512 bytes of text) in message segments.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarabuk::test {

// One property of an item record: ids of 0x80 and above hold `direct`
// themselves; ids below it hold `data` in the record's data area.
struct DbxProperty {
  std::uint8_t id = 0;
  std::uint32_t direct = 0;
  std::string data;

  static DbxProperty Direct(std::uint8_t id, std::uint32_t value);
  static DbxProperty Text(std::uint8_t id, const std::string& text);  // NUL added
  static DbxProperty Number(std::uint8_t id, std::uint32_t value);
  static DbxProperty Time(std::uint8_t id, std::uint64_t fileTime);
};

struct DbxMessage {
  std::string text;  // the stored message: header lines, empty line, body
  std::string subject, senderName, senderAddress, receiverName, receiverAddress, messageId;
  std::uint64_t sentTime = 0, receivedTime = 0;  // 0 leaves the property out
  bool directTextPosition = false;               // property 0x84 instead of 0x04
  std::vector<DbxProperty> extra;                // written after the others
};

struct DbxFolder {
  std::uint32_t index = 0;
  std::uint32_t parentIndex = 0;
  std::string name;
  std::string fileName;                // empty leaves property 3 out
  std::optional<std::uint32_t> flags;  // property 6
  std::vector<DbxProperty> extra;
};

struct DbxOptions {
  // A real node holds up to 51 entries; fewer give deeper trees.
  int entriesPerNode = 51;
  // Puts a freed node, no longer part of the tree, at the start of the last
  // tree segment (where the header word at 48 points). Its one entry names
  // a record the tree does not hold: subject or folder name "freed".
  bool freedNodeFirst = false;
};

struct DbxNodeInfo {
  std::uint32_t pos = 0;
  std::uint32_t parent = 0;
  std::uint32_t firstChild = 0;
  std::vector<std::uint32_t> records;   // of its entries
  std::vector<std::uint32_t> children;  // of its entries, 0 for none
};

// A written file and where its parts lie, for tests that damage it.
struct DbxImage {
  std::string bytes;
  std::uint32_t root = 0;             // header word at 228
  std::uint32_t lastTreeSegment = 0;  // header word at 48
  std::vector<DbxNodeInfo> nodes;     // in the order they are stored
  std::vector<std::uint32_t> records; // in item order
  std::vector<std::vector<std::uint32_t>> blocks;  // text blocks of each message
  std::uint32_t freedNode = 0, freedRecord = 0;

  void save(const std::filesystem::path& path) const;
};

DbxImage MessageFileImage(const std::vector<DbxMessage>& messages, const DbxOptions& options = {});
DbxImage FolderIndexImage(const std::vector<DbxFolder>& folders, const DbxOptions& options = {});

// A file time from a UTC calendar time.
std::uint64_t FileTimeUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

void PutU32(std::string& bytes, std::uint64_t pos, std::uint32_t value);
std::uint32_t GetU32(const std::string& bytes, std::uint64_t pos);

}  // namespace tarabuk::test
