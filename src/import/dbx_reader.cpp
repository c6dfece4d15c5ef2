#include "import/dbx_reader.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "import/store_root.h"
#include "util/cp1250.h"
#include "util/time_helpers.h"
#include "util/path_text.h"

namespace tarabuk {
namespace {

constexpr std::uint64_t kLastTreeSegmentAt = 48;
constexpr std::uint64_t kItemCountAt = 196;
constexpr std::uint64_t kTreeRootAt = 228;
constexpr std::uint64_t kNodeHead = 24;
constexpr std::uint64_t kEntrySize = 12;
constexpr std::uint64_t kRecordHead = 12;
constexpr std::uint64_t kBlockHead = 16;
constexpr std::uint32_t kBlockText = 512;

std::int32_t asSigned(std::uint32_t v) { return static_cast<std::int32_t>(v); }

std::int32_t itemCount(DbxFile& file) {
  const auto count = file.u32(kItemCountAt);
  return count ? asSigned(*count) : 0;
}

// The property table and data area of one item record.
class Record {
 public:
  // held: the data area in place, valid while nothing else of the file is
  // read; null to read it from the file.
  Record(DbxFile& file, std::uint64_t dataPos, std::uint32_t dataLen, std::vector<std::uint32_t> props,
         const unsigned char* held)
      : file_(file), dataPos_(dataPos), dataLen_(dataLen), props_(std::move(props)), held_(held) {}

  const std::vector<std::uint32_t>& props() const { return props_; }

  // The NUL-terminated text at offset in the data area; it ends with the
  // area when no NUL comes first. Nothing when offset lies outside.
  std::optional<std::string> text(std::uint32_t offset) const {
    if (offset >= dataLen_) return std::nullopt;
    if (held_) {
      const char* begin = reinterpret_cast<const char*>(held_ + offset);
      const void* nul = std::memchr(begin, 0, dataLen_ - offset);
      return std::string(begin, nul ? static_cast<const char*>(nul) - begin : dataLen_ - offset);
    }
    // A record's texts are short: the first piece of the area usually holds
    // the whole text with its NUL, and the text is made in one piece.
    constexpr std::size_t kPiece = 1024;
    std::string out;
    for (std::uint64_t pos = offset; pos < dataLen_;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, dataLen_ - pos));
      const auto* piece = reinterpret_cast<const char*>(file_.view(dataPos_ + pos, n));
      if (!piece) return std::nullopt;
      const void* nul = std::memchr(piece, 0, n);
      if (nul) {
        out.append(piece, static_cast<const char*>(nul) - piece);
        return out;
      }
      out.append(piece, n);
      pos += n;
    }
    return out;
  }

  std::optional<std::uint32_t> number(std::uint32_t offset) const {
    unsigned char b[4];
    if (!inside(offset, 4)) return std::nullopt;
    if (held_) return LoadU32(held_ + offset);
    if (!file_.read(dataPos_ + offset, 4, b)) return std::nullopt;
    return LoadU32(b);
  }

  std::optional<std::uint64_t> time(std::uint32_t offset) const {
    unsigned char b[8];
    if (!inside(offset, 8)) return std::nullopt;
    if (held_) return LoadU64(held_ + offset);
    if (!file_.read(dataPos_ + offset, 8, b)) return std::nullopt;
    return LoadU64(b);
  }

 private:
  bool inside(std::uint32_t offset, std::uint32_t n) const {
    return offset <= dataLen_ && n <= dataLen_ - offset;
  }

  DbxFile& file_;
  std::uint64_t dataPos_;
  std::uint32_t dataLen_;
  std::vector<std::uint32_t> props_;
  const unsigned char* held_;
};

// The record at q, when it stands where it says and fits into the file.
std::optional<Record> readRecord(DbxFile& file, std::uint32_t q, bool folderMode) {
  unsigned char head[kRecordHead];
  if (!file.read(q, kRecordHead, head) || LoadU32(head) != q) return std::nullopt;
  const std::uint32_t length = LoadU32(head + 4);
  const std::uint32_t count = head[10];
  if (4 * count > length || length > file.size() - q - kRecordHead) return std::nullopt;
  // A record of the usual size is seen whole in place, its texts taken
  // straight from there.
  constexpr std::uint32_t kHeldRecord = 32 * 1024;
  const unsigned char* whole = length <= kHeldRecord - kRecordHead ? file.view(q, kRecordHead + length) : nullptr;
  if (whole && LoadU32(whole) != q) return std::nullopt;  // changed since the head was read
  const unsigned char* table = whole ? whole + kRecordHead : file.view(q + kRecordHead, 4 * count);
  if (!table) return std::nullopt;
  std::vector<std::uint32_t> props(count);
  bool folder = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    props[i] = LoadU32(table + 4 * i);
    const auto id = props[i] & 0xFF;
    folder = folder || id == 0x03 || id == 0x06;
  }
  if (folderMode && !folder) return std::nullopt;
  return Record(file, q + kRecordHead + 4 * count, length - 4 * count, std::move(props),
                whole ? whole + kRecordHead + 4 * count : nullptr);
}

void set(std::string& field, std::optional<std::string>&& v) {
  if (v) field = std::move(*v);
}
template <typename T, typename V>
void set(T& field, const std::optional<V>& v) {
  if (v) field = static_cast<T>(*v);
}

std::optional<Toe5_FolderInfo> folderRecord(DbxFile& file, std::uint32_t q) {
  auto r = readRecord(file, q, true);
  if (!r) return std::nullopt;
  Toe5_FolderInfo f;
  for (const auto p : r->props()) {
    const std::uint32_t value = p >> 8;
    switch (p & 0xFF) {
      case 0x80: f.index = value; break;
      case 0x81: f.parentIndex = value; break;
      case 0x02: set(f.name, r->text(value)); break;
      case 0x03: set(f.fileName, r->text(value)); break;
      default: break;
    }
  }
  return f;
}

std::optional<Toe5_MessageInfo> messageRecord(DbxFile& file, std::uint32_t q) {
  auto r = readRecord(file, q, false);
  if (!r) return std::nullopt;
  Toe5_MessageInfo m;
  for (const auto p : r->props()) {
    const std::uint32_t value = p >> 8;
    switch (p & 0xFF) {
      case 0x80: m.index = value; break;
      case 0x81: m.flags = value; break;
      case 0x1B: set(m.accountRegistryKey, r->text(value)); break;
      case 0x1A: set(m.accountName, r->text(value)); break;
      case 0x07: set(m.messageId, r->text(value)); break;
      case 0x02: set(m.sentTime, r->time(value)); break;
      case 0x12: set(m.receivedTime, r->time(value)); break;
      case 0x08: set(m.subject, r->text(value)); break;
      case 0x0D: set(m.senderName, r->text(value)); break;
      case 0x09: set(m.senderAddressAndName, r->text(value)); break;
      case 0x13: set(m.receiverName, r->text(value)); break;
      case 0x0E: set(m.senderAddress, r->text(value)); break;
      case 0x0A: set(m.repliedToMessageId, r->text(value)); break;
      case 0x0B: set(m.newsgroupArticle, r->text(value)); break;
      case 0x91: m.messageSize = value; break;
      case 0x04: set(m.textPosition, r->number(value)); break;
      case 0x84: m.textPosition = asSigned(value); break;
      default: break;
    }
  }
  m.recordPosition = q;
  return m;
}

// Records met in a walk (positions above 0) and the list index made of
// each: an open-addressing table, since a walk looks up every record it
// meets. Records that lie near each other in the file land in slots near
// each other, so that a walk in the order of the file stays in few cache
// lines; regions of the file far apart are spread by a multiplier.
class PositionMap {
 public:
  static constexpr std::int32_t kAbsent = -2;

  explicit PositionMap(std::size_t expected) {
    std::size_t size = 64;
    while (size < expected * 2) size *= 2;
    slots_.assign(size, Slot{});
  }
  std::int32_t find(std::uint32_t pos) const {
    for (std::size_t i = start(pos);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].pos == 0) return kAbsent;
      if (slots_[i].pos == pos) return slots_[i].value;
    }
  }
  // pos must not be in the map yet.
  void add(std::uint32_t pos, std::int32_t value) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(pos, value);
  }

 private:
  struct Slot {
    std::uint32_t pos = 0;  // 0: free
    std::int32_t value = 0;
  };
  std::size_t start(std::uint32_t pos) const {
    const std::uint32_t region = pos >> 20;
    return static_cast<std::size_t>((pos >> 4) + region * 0x9E3779B1u) & (slots_.size() - 1);
  }
  void place(std::uint32_t pos, std::int32_t value) {
    std::size_t i = start(pos);
    while (slots_[i].pos != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {pos, value};
    ++count_;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    count_ = 0;
    for (const Slot& s : old)
      if (s.pos != 0) place(s.pos, s.value);
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

struct Node {
  std::uint32_t pos = 0;
  std::int32_t down = 0;  // link at 8
  std::int32_t up = 0;    // link at 12
  std::uint32_t count = 0;
};

// The node at p, when it stands where it says and its entries lie within
// the file.
std::optional<Node> nodeAt(DbxFile& file, std::uint32_t p) {
  unsigned char head[kNodeHead];
  if (!file.read(p, kNodeHead, head) || LoadU32(head) != p) return std::nullopt;
  Node n{p, asSigned(LoadU32(head + 8)), asSigned(LoadU32(head + 12)), LoadU32(head + 16) >> 8};
  if (kEntrySize * n.count > file.size() - p - kNodeHead) return std::nullopt;
  return n;
}

// The walk over a file's item tree. Iterative, so that a damaged file with a
// long chain of nodes cannot exhaust the stack; the order is that of the
// recursive walk: link at 12, link at 8, then entry by entry its record and
// its child. Entries are read when their turn comes; the file does not
// change while it is open for this one reading.
class TreeWalk {
 public:
  TreeWalk(DbxFile& file, bool folderMode, StoreList& list, std::size_t expected)
      : file_(file), folderMode_(folderMode), list_(list), made_(expected) {}

  void walk(std::uint32_t start) {
    enter(start);
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (f.stage == 0) {
        f.stage = 1;
        enter(f.node.up);
      } else if (f.stage == 1) {
        f.stage = 2;
        enter(f.node.down);
      } else if (f.next < f.node.count) {
        unsigned char e[kEntrySize];
        const std::uint64_t at = f.node.pos + kNodeHead + kEntrySize * f.next++;
        if (!file_.read(at, kEntrySize, e)) {
          f.next = f.node.count;
          continue;
        }
        const std::int32_t record = asSigned(LoadU32(e));
        const std::int32_t child = asSigned(LoadU32(e + 4));
        if (record > 0) item(static_cast<std::uint32_t>(record));
        enter(child);  // f may dangle from here on
      } else {
        stack_.pop_back();
      }
    }
  }

 private:
  struct Frame {
    Node node;
    int stage = 0;
    std::uint32_t next = 0;
  };

  void enter(std::int64_t link) {
    if (link <= 0 || link > std::int64_t(UINT32_MAX)) return;
    const auto p = static_cast<std::uint32_t>(link);
    if (visited_.count(p)) return;
    const auto n = nodeAt(file_, p);
    if (!n) return;
    visited_.insert(p);
    stack_.push_back(Frame{*n});
  }

  // A record named twice is listed twice, but read once.
  void item(std::uint32_t q) {
    if (const std::int32_t known = made_.find(q); known != PositionMap::kAbsent) {
      if (known >= 0) {
        if (folderMode_) list_.folders.push_back(list_.folders[known]);
        else list_.messages.push_back(list_.messages[known]);
      }
      return;
    }
    std::int32_t index = -1;
    if (folderMode_) {
      if (auto f = folderRecord(file_, q)) {
        index = static_cast<std::int32_t>(list_.folders.size());
        list_.folders.push_back(std::move(*f));
      }
    } else if (auto m = messageRecord(file_, q)) {
      index = static_cast<std::int32_t>(list_.messages.size());
      list_.messages.push_back(std::move(*m));
    }
    made_.add(q, index);
  }

  DbxFile& file_;
  bool folderMode_;
  StoreList& list_;
  std::vector<Frame> stack_;
  std::unordered_set<std::uint32_t> visited_;
  PositionMap made_;  // record -> list index, -1 none
};

// Where the walk starts. The word at 48 names the last segment of tree
// nodes, not the tree: what stands there may be any node of the file, a
// freed one or one of another tree, reaching the tree (if at all) only
// through parent links. Real files keep the tree's root at 228; the word at
// 48 serves only when no node stands there.
std::uint32_t walkStart(DbxFile& file) {
  const auto root = file.u32(kTreeRootAt);
  if (root && asSigned(*root) > 0 && nodeAt(file, *root)) return *root;
  return file.u32(kLastTreeSegmentAt).value_or(0);
}


}  // namespace

std::optional<StoreList> ReadStoreFile(std::string_view storeRoot, std::string_view name) {
  const auto path = StoreFilePath(storeRoot, name);
  if (!StoreFileReadableNow(path)) return std::nullopt;
  auto file = DbxFile::open(path);
  if (!file) return std::nullopt;
  StoreList list;
  try {
    if (const std::int32_t count = itemCount(*file); count > 0) {
      // The header's count, as far as the file could hold so many records,
      // saves the lists' growing.
      const auto expected = static_cast<std::size_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(count), file->size() / (kRecordHead + kEntrySize)));
      if (name == kFolderIndexName) list.folders.reserve(expected);
      else list.messages.reserve(expected);
      TreeWalk walk(*file, name == kFolderIndexName, list, expected);
      walk.walk(walkStart(*file));
    }
  } catch (const DbxError&) {
    return std::nullopt;  // the system failed to read it: not readable now
  }
  return list;
}

std::string StoreFileDamage(std::string_view storeRoot, std::string_view name) {
  namespace fs = std::filesystem;
  const auto path = StoreFilePath(storeRoot, name);
  std::error_code ec;
  if (fs::is_directory(path, ec)) return W("na mieste súboru je priečinok");
  if (!fs::exists(path, ec)) return W("súbor chýba");
  if (!fs::is_regular_file(path, ec)) return W("nie je to obyčajný súbor");
  if (!StoreFileReadableNow(path)) return {};
  auto file = DbxFile::open(path);
  if (!file) return W("súbor sa nedá otvoriť");
  // Every store file begins with its header: a signature, then the kind of
  // file (the folder index or a folder of messages).
  constexpr std::uint64_t kHeaderSize = 0x24BC;
  if (file->size() == 0) return W("súbor je prázdny");
  unsigned char head[8];
  const bool folderIndex = name == kFolderIndexName;
  if (!file->read(0, sizeof head, head) || LoadU32(head) != 0xFE12ADCFu ||
      (LoadU32(head + 4) != 0x6F74FDC5u && LoadU32(head + 4) != 0x6F74FDC6u))
    return W("nie je to súbor Outlook Expressu");
  if ((LoadU32(head + 4) == 0x6F74FDC6u) != folderIndex)
    return folderIndex ? W("je to priečinok správ, nie zoznam priečinkov") : W("je to zoznam priečinkov, nie priečinok správ");
  if (file->size() < kHeaderSize) return W("súbor je skrátený (") + std::to_string(file->size()) + W(" bajtov)");
  const std::int32_t count = itemCount(*file);
  if (count > 0) {
    const auto list = ReadStoreFile(storeRoot, name);
    if (list && list->folders.empty() && list->messages.empty())
      return W("súbor je poškodený: uvádza ") + std::to_string(count) + W(" záznamov, nedá sa prečítať žiadny");
  }
  return {};
}

namespace {

// The text of the chain of text blocks from position b on. The chain is
// walked first and its text then made in one piece of the right size;
// blocks (whose room is kept from one message to the next) holds the chain.
std::string readTextChain(DbxFile& file, std::uint32_t b, std::vector<DbxTextBlock>& blocks) {
  blocks.clear();
  // A chain that comes back ends there. The blocks met so far: a short list
  // for the usual chain of a few blocks, a set once it grows long.
  constexpr std::size_t kFew = 64;
  std::array<std::uint32_t, kFew> few;
  std::size_t fewCount = 0;
  std::unordered_set<std::uint32_t> many;
  const auto firstMeeting = [&](std::uint32_t at) {
    if (fewCount < kFew) {
      if (std::find(few.begin(), few.begin() + fewCount, at) != few.begin() + fewCount) return false;
      few[fewCount++] = at;
      if (fewCount == kFew) many.insert(few.begin(), few.end());
      return true;
    }
    return many.insert(at).second;
  };
  std::size_t total = 0;
  while (b != 0 && firstMeeting(b)) {
    // One read for the whole block, or what of it the file holds.
    if (b >= file.size()) break;
    const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockHead + kBlockText, file.size() - b));
    const unsigned char* block = got < kBlockHead ? nullptr : file.view(b, got);
    if (!block || LoadU32(block) != b) break;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(LoadU32(block + 8), got - kBlockHead));
    const void* nul = std::memchr(block + kBlockHead, 0, n);
    const auto length = nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - (block + kBlockHead)) : n;
    blocks.push_back({b, static_cast<std::uint32_t>(length)});
    total += length;
    b = LoadU32(block + 12);
  }
  std::string text;
  text.reserve(total);
  for (const DbxTextBlock& t : blocks) {
    const unsigned char* bytes = file.view(std::uint64_t(t.pos) + kBlockHead, t.length);
    if (!bytes) break;  // shorter now than a moment ago
    text.append(reinterpret_cast<const char*>(bytes), t.length);
  }
  return text;
}

DbxFile openForTexts(std::string_view storeRoot, std::string_view name, bool cached) {
  const auto path = StoreFilePath(storeRoot, name);
  auto file = DbxFile::open(path, cached);
  if (!file) throw DbxError(W("Súbor „") + PathText(path) + W("“ sa nedá otvoriť."));
  return std::move(*file);
}

}  // namespace

std::string ReadMessageText(std::string_view storeRoot, std::string_view name, std::int32_t position) {
  if (position <= 0) return {};
  DbxFile file = openForTexts(storeRoot, name, false);
  if (itemCount(file) <= 0) return {};
  std::vector<DbxTextBlock> blocks;
  return readTextChain(file, static_cast<std::uint32_t>(position), blocks);
}

MessageTextReader::MessageTextReader(std::string_view storeRoot, std::string_view name)
    : storeRoot_(storeRoot), name_(name) {}

std::string MessageTextReader::read(std::int32_t position) {
  if (position <= 0) return {};
  if (!file_) {
    DbxFile file = openForTexts(storeRoot_, name_, true);
    const bool hasItems = itemCount(file) > 0;  // may throw: then the next read opens again
    file_ = std::move(file);
    hasItems_ = hasItems;
  }
  if (!hasItems_) return {};
  return readTextChain(*file_, static_cast<std::uint32_t>(position), blocks_);
}

std::optional<LocalDateTime> FileTimeToLocalDate(std::uint64_t fileTime) {
  if (fileTime == 0) return std::nullopt;
  constexpr std::uint64_t kTicksPerSecond = 10'000'000;
  constexpr std::int64_t kUnixEpochInFileTime = 11'644'473'600;  // seconds 1601-01-01 to 1970-01-01
  const std::int64_t seconds = static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kUnixEpochInFileTime;
  const int millisecond = static_cast<int>((fileTime % kTicksPerSecond) / 10'000);
  auto d = UnixTimeToLocal(seconds);
  if (!d) return std::nullopt;
  d->millisecond = millisecond;
  return d;
}

}  // namespace tarabuk
