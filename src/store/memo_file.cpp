#include "store/memo_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "store/store_error.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

constexpr unsigned char kDb4Mark[4] = {0xFF, 0xFF, 0x08, 0x00};
// A dBASE IV text is followed by one 0x1F: readers that take the length as
// counting only the text (and so read eight bytes too many) stop there.
constexpr char kDb4Terminator = 0x1F;

[[noreturn]] void damaged(const std::string& path, const std::string& why) {
  throw StoreError(W("Súbor ") + PathText(path) + W(" je poškodený: ") + W(why) + ".");
}

// Our stamp sits at the end of the header. dBASE III and IV, dbfread, the
// dbf package and XBase use bytes 0-3 (next free block), 4-7, 8-15 (name),
// 16 (version) and 20-21 (block length), and write the rest as zeros or
// leave it as it is. Seven bytes name the stamp, the last one is the state.
constexpr std::size_t kStampAt = MemoFile::kBlockSize - 8;
constexpr char kStampName[7] = {'T', 'A', 'R', 'A', 'B', 'U', 'K'};
constexpr char kNoneUnused = 'C';   // compact: every block holds a live text
constexpr char kMaybeUnused = 'U';
constexpr char kCountedUnused = 'K';  // the four bytes before the stamp count them
constexpr std::size_t kCountAt = kStampAt - 4;

void putStampBytes(unsigned char* at, MemoFile::Unused state) {
  std::memcpy(at, kStampName, sizeof kStampName);
  at[7] = static_cast<unsigned char>(state == MemoFile::Unused::None      ? kNoneUnused
                                     : state == MemoFile::Unused::Counted ? kCountedUnused
                                                                          : kMaybeUnused);
}

MemoFile::Unused stampOf(const unsigned char* at) {
  if (std::memcmp(at, kStampName, sizeof kStampName) != 0) return MemoFile::Unused::Unknown;
  if (at[7] == kNoneUnused) return MemoFile::Unused::None;
  if (at[7] == kMaybeUnused) return MemoFile::Unused::Maybe;
  if (at[7] == kCountedUnused) return MemoFile::Unused::Counted;
  return MemoFile::Unused::Unknown;
}

// The header of a file written whole, as Create and a pack write it: every
// block it counts holds a text.
std::vector<unsigned char> memoHeader(std::string_view baseName, bool dbase3, std::uint32_t nextFree) {
  std::vector<unsigned char> h(MemoFile::kBlockSize, 0);
  PutU32(h.data(), nextFree);
  const std::string name(baseName.substr(0, 8));
  std::memcpy(h.data() + 8, name.data(), name.size());
  h[16] = dbase3 ? 3 : 0;
  PutU16(h.data() + 20, static_cast<std::uint16_t>(MemoFile::kBlockSize));
  putStampBytes(h.data() + kStampAt, MemoFile::Unused::None);
  return h;
}

}  // namespace

void MemoFile::Create(const std::string& path, std::string_view baseName, bool dbase3) {
  File f(path, File::Mode::Create);
  const auto h = memoHeader(baseName, dbase3, 1);
  f.writeAt(0, h.data(), h.size());
  f.sync();
}

MemoFile::MemoFile(const std::string& path, bool dbase3, bool writable)
    : file_(path, writable ? File::Mode::ReadWhereWritable : File::Mode::Read), dbase3_(dbase3) {
  unsigned char h[kBlockSize];
  const std::size_t got = file_.readAt(0, h, sizeof h);
  if (got < 24) damaged(path, "chýba hlavička");
  if (got == sizeof h) unused_ = stampOf(h + kStampAt);
  if (unused_ == Unused::Counted) counted_ = GetU32(h + kCountAt);
  size_ = file_.size();
  // The next free block is where new texts go; a header that points before
  // the end of the data (an old tool, a crash after the data was written)
  // must not make us overwrite texts, so the file size decides as well. A
  // header that points past the end means the file was cut: new texts go
  // right after what is left, never behind a hole.
  const std::uint64_t sizeBlocks = (size_ + kBlockSize - 1) / kBlockSize;
  const std::uint32_t header = GetU32(h);
  cut_ = header > sizeBlocks;
  nextFree_ = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(cut_ ? sizeBlocks : std::max<std::uint64_t>(header, sizeBlocks), 1));
}

void MemoFile::mendCut() {
  if (!cut_) return;
  unsigned char h[4];
  PutU32(h, nextFree_);
  file_.writeAt(0, h, 4);
  cut_ = false;
}

void MemoFile::refresh() {
  // A writer puts its blocks in before the pointer that counts them, so the
  // size tells all; a pointer past the size is a cut, never a place to write.
  size_ = std::max(size_, file_.size());
  const std::uint64_t sizeBlocks = (size_ + kBlockSize - 1) / kBlockSize;
  nextFree_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(nextFree_, sizeBlocks));
}

std::uint32_t MemoFile::lengthOf(std::uint32_t block, std::uint64_t end, std::string* text,
                                 std::string& damage) const {
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * kBlockSize;
  end = std::min(end, size_);
  if (offset >= end) {
    damage = W("blok je za koncom súboru");
    return 0;
  }
  if (!dbase3_) {
    // A text that is read comes with its header in one read when it is as
    // short as most posts.
    constexpr std::uint64_t kFirstRead = 8192;
    std::string first(static_cast<std::size_t>(text ? std::min(kFirstRead, end - offset) : 8), '\0');
    const std::size_t got = file_.readAt(offset, first.data(), first.size());
    const auto* h = reinterpret_cast<const unsigned char*>(first.data());
    if (got >= 8 && std::memcmp(h, kDb4Mark, 2) == 0) {
      const std::uint32_t length = GetU32(h + 4);
      if (length < 8 || offset + length > end) {
        damage = W("dĺžka textu presahuje jeho bloky");
        return 0;
      }
      if (text) {
        if (length <= got) {
          first.resize(length);
          first.erase(0, 8);
          *text = std::move(first);
        } else {
          text->resize(length - 8);
          std::memcpy(text->data(), first.data() + 8, got - 8);
          file_.readExact(offset + got, text->data() + (got - 8), length - got);
        }
      }
      return length;
    }
    // Some dBASE IV tools write dBASE III style texts; read them as such.
  }
  // A dBASE III text runs to 0x1A within its own blocks. No text holds a NUL:
  // a zeroed block, a torn write, is damage, not text.
  std::string out;
  std::vector<char> buf(kBlockSize);
  for (std::uint64_t at = offset; at < end; at += kBlockSize) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, end - at));
    const std::size_t got = file_.readAt(at, buf.data(), want);
    const auto* stop = std::find_if(buf.data(), buf.data() + got, [](char c) { return c == '\x1A' || c == '\0'; });
    out.append(buf.data(), static_cast<std::size_t>(stop - buf.data()));
    if (stop != buf.data() + got) {
      if (*stop == '\0') break;
      const auto length = static_cast<std::uint32_t>(out.size() + 2);
      if (text) *text = std::move(out);
      return length;
    }
  }
  damage = !dbase3_ && out.empty() ? W("blok nemá hlavičku textu") : W("text nemá koncovú značku vo svojich blokoch");
  return 0;
}

std::string MemoFile::read(std::uint32_t block, std::uint64_t end, std::string& damage) const {
  if (block == 0) return {};
  std::string text;
  if (lengthOf(block, end, &text, damage) == 0) return {};
  return text;
}

std::uint32_t MemoFile::append(std::string_view text) {
  if (text.empty()) return 0;
  // dBASE III: the text and two end marks; dBASE IV: the block header, the
  // text and its terminator. The rest of the last block is zeros.
  const std::size_t head = dbase3_ ? 0 : 8, used = head + text.size() + (dbase3_ ? 2 : 1);
  const auto blocks = static_cast<std::uint32_t>((used + kBlockSize - 1) / kBlockSize);
  std::vector<unsigned char> data(static_cast<std::size_t>(blocks) * kBlockSize, 0);
  if (!dbase3_) {
    std::memcpy(data.data(), kDb4Mark, 4);
    PutU32(data.data() + 4, static_cast<std::uint32_t>(text.size() + 8));
  }
  std::memcpy(data.data() + head, text.data(), text.size());
  if (dbase3_) {
    data[head + text.size()] = 0x1A;
    data[head + text.size() + 1] = 0x1A;
  } else {
    data[head + text.size()] = static_cast<unsigned char>(kDb4Terminator);
  }
  const std::uint32_t first = nextFree_;
  // The text first, the header's next-free pointer after it: a crash in
  // between leaves only unused blocks.
  file_.writeAt(static_cast<std::uint64_t>(first) * kBlockSize, data.data(), data.size());
  nextFree_ = first + blocks;
  size_ = std::max<std::uint64_t>(size_, static_cast<std::uint64_t>(nextFree_) * kBlockSize);
  putPointer();
  return first;
}

void MemoFile::putPointer() {
  if (pointerHeld_) {
    pointerBehind_ = true;
    return;
  }
  unsigned char h[4];
  PutU32(h, nextFree_);
  file_.writeAt(0, h, 4);
  pointerBehind_ = false;
}

void MemoFile::releasePointer() {
  pointerHeld_ = false;
  if (pointerBehind_) putPointer();
}

void MemoFile::sync() {
  if (pointerBehind_) {
    const bool held = pointerHeld_;
    pointerHeld_ = false;
    putPointer();
    pointerHeld_ = held;
  }
  file_.sync();
}

void MemoFile::putStamp(Unused state, std::uint32_t counted) {
  unsigned char stamp[12];
  PutU32(stamp, counted);
  putStampBytes(stamp + 4, state);
  // The count goes with a Counted stamp only; another stamp leaves it stale.
  if (state == Unused::Counted)
    file_.writeAt(kCountAt, stamp, sizeof stamp);
  else
    file_.writeAt(kStampAt, stamp + 4, 8);
  unused_ = state;
  counted_ = counted;
}

void MemoFile::markMaybeUnused() {
  // Unknown needs no mark: such a file is checked whole anyway.
  if (unused_ == Unused::None || unused_ == Unused::Counted) putStamp(Unused::Maybe);
}

void MemoFile::stampNoneUnused() {
  if (unused_ != Unused::None) putStamp(Unused::None);
}

void MemoFile::stampCounted(std::uint32_t unused) {
  if (unused_ != Unused::Counted || counted_ != unused) putStamp(Unused::Counted, unused);
}

void MemoFile::cutAt(std::uint32_t block) {
  if (block >= nextFree_) return;
  // The pointer first: a crash between the two leaves blocks past it that
  // the next open takes as the end of the file, as after any crash.
  nextFree_ = std::max<std::uint32_t>(block, 1);
  unsigned char h[4];
  PutU32(h, nextFree_);
  file_.writeAt(0, h, 4);
  pointerBehind_ = false;
  size_ = std::min<std::uint64_t>(size_, std::uint64_t{nextFree_} * kBlockSize);
  file_.truncate(size_);
}

MemoFile::UnusedBlocks MemoFile::unusedBlocks(const std::vector<std::uint32_t>& blocks, bool afterLastOnly) const {
  UnusedBlocks out;
  // One read brings in the headers of every memo it covers.
  constexpr std::size_t kWindow = 1 << 20;
  std::vector<unsigned char> window;
  std::uint64_t windowAt = 0, windowEnd = 0;
  std::uint64_t next = 1;  // the first block after the memos so far
  std::size_t from = 0;
  if (afterLastOnly && !blocks.empty()) {
    from = blocks.size() - 1;
    next = blocks.back();
  }
  for (std::size_t i = from; i < blocks.size(); ++i) {
    const auto b = blocks[i];
    if (b > next) out.between += b - next;
    const std::uint64_t offset = static_cast<std::uint64_t>(b) * kBlockSize;
    const std::uint64_t end =
        i + 1 < blocks.size() ? std::min<std::uint64_t>(size_, std::uint64_t{blocks[i + 1]} * kBlockSize) : size_;
    std::uint64_t bytes = 0;
    if (!dbase3_ && offset < end) {
      if (offset < windowAt || offset + 8 > windowEnd) {
        window.resize(kWindow);
        windowAt = offset;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - offset));
        windowEnd = offset + file_.readAt(offset, window.data(), want);
      }
      const unsigned char* h = window.data() + (offset - windowAt);
      if (offset + 8 <= windowEnd && std::memcmp(h, kDb4Mark, 2) == 0) {
        const std::uint32_t length = GetU32(h + 4);
        // The text with its block header, and the terminator after it.
        if (length >= 8 && offset + length <= end) bytes = std::uint64_t{length} + 1;
      }
    }
    if (bytes == 0) {  // a text ended by 0x1A 0x1A, or a damaged one
      std::string damage;
      bytes = lengthOf(b, end, nullptr, damage);
      if (bytes == 0) {
        out.damaged = true;
        return out;
      }
    }
    next = std::max(next, b + (bytes + kBlockSize - 1) / kBlockSize);
  }
  out.liveEnd = static_cast<std::uint32_t>(next);
  out.after = next < nextFree_ ? nextFree_ - next : 0;
  return out;
}

MemoFileWriter::MemoFileWriter(const std::string& path, std::string_view baseName, bool dbase3)
    : file_(path, File::Mode::Create), baseName_(baseName), dbase3_(dbase3) {}

std::uint32_t MemoFileWriter::copy(const MemoFile& from, std::uint32_t block, std::uint64_t end,
                                   std::string& damage) {
  if (block == 0) return 0;
  end = std::min(end, from.size_);
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * MemoFile::kBlockSize;
  std::uint32_t storedLength = 0;
  if (!dbase3_ && offset < end && end - offset >= 8) {
    const unsigned char* h = sourceBytes(from, offset, 8);
    if (std::memcmp(h, kDb4Mark, 2) == 0) storedLength = GetU32(h + 4);
  }
  // A text ended by 0x1A 0x1A is measured by reading it; a damaged one is
  // not copied, and damage says why.
  if (storedLength < 8 || offset + storedLength > end) {
    storedLength = from.lengthOf(block, end, nullptr, damage);
    if (storedLength == 0) return 0;
  }
  const std::size_t at = buffer_.size();
  // Room for a block header put in front, the terminator and the padding.
  buffer_.resize(at + storedLength + 8 + 1 + MemoFile::kBlockSize);
  unsigned char* p = buffer_.data() + at;
  // A text without its end marks runs to the end of the file, two bytes short
  // of what was measured.
  const auto available = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(storedLength, from.size_ > offset ? from.size_ - offset : 0));
  std::memcpy(p, sourceBytes(from, offset, available), available);
  std::size_t size = 0;
  if (!dbase3_ && available >= 8 && std::memcmp(p, kDb4Mark, 2) == 0) {
    // The text with its length as it was; the mark and terminator as append() writes them.
    std::memcpy(p, kDb4Mark, 4);
    if (storedLength > 8) {
      p[storedLength] = static_cast<unsigned char>(kDb4Terminator);
      size = storedLength + 1;
    }
  } else {
    // A text ended by 0x1A 0x1A: the text is all before them.
    const std::size_t text = storedLength >= 2 ? storedLength - 2 : 0;
    if (text > 0) {
      if (dbase3_) {
        p[text] = p[text + 1] = 0x1A;
        size = text + 2;
      } else {
        std::memmove(p + 8, p, text);
        std::memcpy(p, kDb4Mark, 4);
        PutU32(p + 4, static_cast<std::uint32_t>(text + 8));
        p[8 + text] = static_cast<unsigned char>(kDb4Terminator);
        size = text + 9;
      }
    }
  }
  if (size == 0) {  // an empty text is no memo
    buffer_.resize(at);
    return 0;
  }
  const auto blocks = static_cast<std::uint32_t>((size + MemoFile::kBlockSize - 1) / MemoFile::kBlockSize);
  const std::size_t padded = static_cast<std::size_t>(blocks) * MemoFile::kBlockSize;
  std::memset(p + size, 0, padded - size);
  buffer_.resize(at + padded);
  const std::uint32_t first = nextFree_;
  nextFree_ += blocks;
  if (buffer_.size() >= (1u << 20)) writeBuffer();
  return first;
}

const unsigned char* MemoFileWriter::sourceBytes(const MemoFile& from, std::uint64_t offset,
                                                std::uint32_t n) {
  constexpr std::size_t kWindow = 1 << 20;
  Window* use = nullptr;
  for (auto& w : windows_)
    if (offset >= w.at && offset + n <= w.at + w.size) use = &w;
  if (!use) {
    use = windows_[0].used <= windows_[1].used ? &windows_[0] : &windows_[1];
    use->bytes.resize(std::max<std::size_t>(kWindow, n));
    use->at = offset;
    use->size = 0;
    const std::uint64_t left = from.size_ - std::min(from.size_, offset);
    const auto want = static_cast<std::size_t>(
        std::max<std::uint64_t>(n, std::min<std::uint64_t>(use->bytes.size(), left)));
    from.file_.readExact(offset, use->bytes.data(), n);
    use->size = n + from.file_.readAt(offset + n, use->bytes.data() + n, want - n);
  }
  use->used = ++clock_;
  return use->bytes.data() + (offset - use->at);
}

void MemoFileWriter::writeBuffer() {
  file_.writeAt(bufferAt_, buffer_.data(), buffer_.size());
  bufferAt_ += buffer_.size();
  buffer_.clear();
}

void MemoFileWriter::finish() {
  writeBuffer();
  const auto h = memoHeader(baseName_, dbase3_, nextFree_);
  file_.writeAt(0, h.data(), h.size());
  file_.sync();
  file_.close();
}

std::uint32_t MemoFile::grow(std::uint32_t block, std::string_view text) {
  if (block == 0) return append(text);
  // The old text's blocks are no one's once the record names the new ones.
  auto elsewhere = [&] {
    markMaybeUnused();
    return append(text);
  };
  if (dbase3_ || text.empty() || block >= nextFree_) return elsewhere();
  // The next-free pointer as the file has it now: where another program has
  // stored texts after ours, ours is not the last any more.
  // While the pointer is held nobody else writes, and the header lags.
  if (!pointerHeld_ && file_.currentU32(0) != nextFree_) return elsewhere();
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * kBlockSize;
  unsigned char h[8];
  if (file_.readAt(offset, h, 8) != 8 || std::memcmp(h, kDb4Mark, 4) != 0) return elsewhere();
  const std::uint32_t length = GetU32(h + 4);
  if (length < 8 || text.size() < length - 8) return elsewhere();
  const std::uint32_t blocks = (length + 1 + kBlockSize - 1) / kBlockSize;
  if (static_cast<std::uint64_t>(block) + blocks != nextFree_ || offset + length > size_) return elsewhere();
  std::string old(length - 8, '\0');
  file_.readExact(offset + 8, old.data(), old.size());
  if (text.compare(0, old.size(), old) != 0) return elsewhere();

  const auto newLength = static_cast<std::uint32_t>(text.size() + 8);
  const std::uint32_t newBlocks = (newLength + 1 + kBlockSize - 1) / kBlockSize;
  std::vector<unsigned char> data(text.begin() + static_cast<std::ptrdiff_t>(old.size()), text.end());
  data.push_back(static_cast<unsigned char>(kDb4Terminator));
  data.resize(static_cast<std::size_t>(newBlocks) * kBlockSize - length, 0);
  // The new bytes, then the length that takes them in, then the next-free
  // pointer: a crash at any point leaves the old text as it was.
  file_.writeAt(offset + length, data.data(), data.size());
  unsigned char newLengthBytes[4];
  PutU32(newLengthBytes, newLength);
  file_.writeAt(offset + 4, newLengthBytes, 4);
  nextFree_ = block + newBlocks;
  size_ = std::max<std::uint64_t>(size_, static_cast<std::uint64_t>(nextFree_) * kBlockSize);
  putPointer();
  return block;
}

}  // namespace tarabuk
