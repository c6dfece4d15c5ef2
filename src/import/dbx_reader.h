#pragma once
// The Outlook Express 5 store, read only: the folder index "folders.dbx" as
// folder records, a folder file as message records, and the raw text of one
// message. The store files belong to Outlook Express; this reads exactly the
// fields below and never writes.
//
// Store files as read here (all numbers little-endian, positions are byte
// offsets from the start of the file):
//
// - File header: the item count at 196 (nothing is read when it is not
//   above 0); the root node of the item tree at 228; at 48 the start of the
//   last segment of tree nodes.
// - Tree node at p: its own position (0), two links (8: first child, 12:
//   parent), the entry count (bits 8-31 of the word at 16), then 12-byte
//   entries from 24: item record position (0), child link (4).
// - Item record at q: its own position (0), length L of what follows the
//   12-byte head (4), the property count k (byte 10); k property words from
//   12 (bits 0-7 the id, bits 8-31 the value), then the data area of L - 4k
//   bytes. Ids 0x80 and above hold their value directly; ids below point into
//   the data area (a NUL-terminated text, a 32-bit number, an 8-byte time).
// - Text block at b: its own position (0), the number of text bytes (8), the
//   next block (12, 0 ends), and 512 bytes of text from 16.
//
// A node, record or block whose own position is not where it stands is
// passed over. Damaged files are read as far as they make sense and never
// outside themselves: a node whose entries or a record whose length would run
// past the end of the file is passed over like one that is not where it
// claims to be, a property pointing outside its record's data area is taken
// as missing, a text without its NUL ends with its data area, a tree is
// walked with a list of visited nodes so that no node is read twice, and a
// text-block chain ends at a block it has already met or that lies outside
// the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/dbx_file.h"
#include "util/clock.h"

namespace tarabuk {

// The folder index of the store; read as folder records under this exact
// name only.
inline constexpr std::string_view kFolderIndexName = "folders.dbx";

// One folder of the folder index. Made only from a record whose property
// table holds the id 3 or the id 6.
struct Toe5_FolderInfo {
  std::uint32_t index = 0;        // 0x80
  std::uint32_t parentIndex = 0;  // 0x81
  std::string name;               // 0x02: shown in the settings and kept there
  std::string fileName;           // 0x03: the folder file, such as "Inbox.dbx"
};

// One message of a folder file. A property the record lacks leaves its field
// 0 or empty.
struct Toe5_MessageInfo {
  std::uint32_t index = 0;             // 0x80
  std::uint32_t flags = 0;             // 0x81
  std::string accountRegistryKey;      // 0x1B
  std::string accountName;             // 0x1A
  std::string messageId;               // 0x07
  std::uint64_t sentTime = 0;          // 0x02, a file time
  std::uint64_t receivedTime = 0;      // 0x12, a file time: the date of the post
  std::string subject;                 // 0x08
  std::string senderName;              // 0x0D
  std::string senderAddressAndName;    // 0x09
  std::string receiverName;            // 0x13
  std::string senderAddress;           // 0x0E
  std::string repliedToMessageId;      // 0x0A
  std::string newsgroupArticle;        // 0x0B
  std::uint32_t messageSize = 0;       // 0x91
  std::int32_t textPosition = 0;       // 0x04 (a number in the data area) or 0x84
  std::uint32_t recordPosition = 0;    // where the record itself lies
};

// The records of one store file in the order of the tree walk: folder
// records from the folder index, message records from any other file.
struct StoreList {
  std::vector<Toe5_FolderInfo> folders;
  std::vector<Toe5_MessageInfo> messages;
};

// Reads the store file `name` in the store folder storeRoot (see
// StoreFilePath). Folder records when name is exactly "folders.dbx" (letter
// case as written; the file itself may be spelled "Folders.dbx"), message
// records for any other name.
//
// Nothing (no list at all) when the file cannot be read now: it is missing,
// or another program holds a write lock on it, as Outlook Express does while
// it runs. A file that holds no items gives empty lists.
//
// The walk starts at the tree's root (position 228) when a node stands
// there, else at the node at position 48. It walks a node's link at 12, then
// its link at 8, then each entry in turn: the entry's record, then its child.
// A node reached through two links is walked once; a record that two entries
// name is listed twice.
std::optional<StoreList> ReadStoreFile(std::string_view storeRoot, std::string_view name);

// Why a store file gives no records although nothing holds it: its reason
// in Windows-1250 ("súbor chýba", "súbor je prázdny", "nie je to súbor
// Outlook Expressu", ...), or "" when the file is sound or another program
// holds it now (Outlook Express running, which the caller tells apart).
std::string StoreFileDamage(std::string_view storeRoot, std::string_view name);

// The stored text of a message (header lines and body, as Outlook Express
// keeps it): the text blocks from position on, each cut at its byte count,
// at 512 and at its first NUL. The store's 8-bit text is taken as
// Windows-1250 and comes back unchanged. Empty when position is 0 or less or
// the file holds no items. Throws DbxError when the file cannot be opened or
// the system fails to read it.
std::string ReadMessageText(std::string_view storeRoot, std::string_view name, std::int32_t position);

// One block of a message's text: where it lies and how many of its bytes
// belong to the text.
struct DbxTextBlock {
  std::uint32_t pos;
  std::uint32_t length;
};

// The texts of many messages of one store file, one after another, with the
// file opened once: read(position) gives what ReadMessageText(storeRoot,
// name, position) gives while the file does not change. The file is found
// and opened at the first read of a position above 0 (a failed opening
// throws there, and the next read tries again), and read through a few
// windows of it, since a folder's texts lie near each other.
class MessageTextReader {
 public:
  MessageTextReader(std::string_view storeRoot, std::string_view name);
  std::string read(std::int32_t position);

 private:
  std::string storeRoot_, name_;
  std::optional<DbxFile> file_;
  bool hasItems_ = false;
  std::vector<DbxTextBlock> blocks_;
};

// A file time (100-nanosecond units since 1 January 1601, UTC) as local date
// and time, by the time-zone rules in force on that day. Nothing for 0 (a
// message that has no time) and for times beyond the year 9999.
std::optional<LocalDateTime> FileTimeToLocalDate(std::uint64_t fileTime);

}  // namespace tarabuk
