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

}  // namespace

void MemoFile::Create(const std::string& path, std::string_view baseName, bool dbase3) {
  File f(path, File::Mode::Create);
  unsigned char h[kBlockSize] = {};
  PutU32(h, 1);
  const std::string name(baseName.substr(0, 8));
  std::memcpy(h + 8, name.data(), name.size());
  h[16] = dbase3 ? 3 : 0;
  PutU16(h + 20, static_cast<std::uint16_t>(kBlockSize));
  f.writeAt(0, h, sizeof h);
  f.sync();
}

MemoFile::MemoFile(const std::string& path, bool dbase3, bool writable)
    : file_(path, writable ? File::Mode::ReadWrite : File::Mode::Read), dbase3_(dbase3) {
  unsigned char h[24];
  if (file_.readAt(0, h, sizeof h) != sizeof h) damaged(path, "chýba hlavička");
  size_ = file_.size();
  // The next free block is where new texts go; a header that points before
  // the end of the data (an old tool, a crash after the data was written)
  // must not make us overwrite texts, so the file size decides as well.
  const std::uint64_t sizeBlocks = (size_ + kBlockSize - 1) / kBlockSize;
  nextFree_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(
      std::max<std::uint64_t>(GetU32(h), sizeBlocks), 1));
}

std::uint32_t MemoFile::lengthOf(std::uint32_t block, std::string* text) const {
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * kBlockSize;
  if (offset >= size_)
    damaged(file_.path(), "odkaz na blok " + std::to_string(block) + " za koncom súboru");
  if (!dbase3_) {
    unsigned char h[8];
    if (file_.readAt(offset, h, 8) == 8 && std::memcmp(h, kDb4Mark, 2) == 0) {
      const std::uint32_t length = GetU32(h + 4);
      if (length < 8 || offset + length > size_)
        damaged(file_.path(), "text v bloku " + std::to_string(block) + " presahuje koniec súboru");
      if (text) {
        text->resize(length - 8);
        file_.readExact(offset + 8, text->data(), length - 8);
      }
      return length;
    }
    // Some dBASE IV tools write dBASE III style texts; read them as such.
  }
  std::string out;
  std::vector<char> buf(kBlockSize);
  for (std::uint64_t at = offset; at < size_; at += kBlockSize) {
    const std::size_t got = file_.readAt(at, buf.data(), buf.size());
    const auto* end = std::find(buf.data(), buf.data() + got, '\x1A');
    out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
    if (end != buf.data() + got) break;
  }
  const auto length = static_cast<std::uint32_t>(out.size() + 2);
  if (text) *text = std::move(out);
  return length;
}

std::string MemoFile::read(std::uint32_t block) const {
  if (block == 0) return {};
  std::string text;
  lengthOf(block, &text);
  return text;
}

std::uint32_t MemoFile::blocksOf(std::uint32_t block) const {
  if (block == 0) return 0;
  const std::uint32_t length = lengthOf(block, nullptr) + 1;
  return (length + kBlockSize - 1) / kBlockSize;
}

std::uint32_t MemoFile::append(std::string_view text) {
  if (text.empty()) return 0;
  std::vector<unsigned char> data;
  data.reserve(text.size() + 10);
  if (dbase3_) {
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0x1A);
    data.push_back(0x1A);
  } else {
    data.resize(8);
    std::memcpy(data.data(), kDb4Mark, 4);
    PutU32(data.data() + 4, static_cast<std::uint32_t>(text.size() + 8));
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(static_cast<unsigned char>(kDb4Terminator));
  }
  const auto blocks = static_cast<std::uint32_t>((data.size() + kBlockSize - 1) / kBlockSize);
  data.resize(static_cast<std::size_t>(blocks) * kBlockSize, 0);
  const std::uint32_t first = nextFree_;
  // The text first, the header's next-free pointer after it: a crash in
  // between leaves only unused blocks.
  file_.writeAt(static_cast<std::uint64_t>(first) * kBlockSize, data.data(), data.size());
  nextFree_ = first + blocks;
  size_ = std::max<std::uint64_t>(size_, static_cast<std::uint64_t>(nextFree_) * kBlockSize);
  unsigned char h[4];
  PutU32(h, nextFree_);
  file_.writeAt(0, h, 4);
  return first;
}

}  // namespace tarabuk
