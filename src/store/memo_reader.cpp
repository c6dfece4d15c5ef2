#include "store/memo_reader.h"

#include <algorithm>
#include <cstring>

#include "store/binary_io.h"
#include "store/memo_file.h"
#include "store/table.h"

namespace tarabuk {
namespace {
constexpr std::size_t kWindow = 1 << 20;
}  // namespace

MemoReader::MemoReader(const Table& table, int memoField)
    : table_(table), memo_(table.memoFile()), field_(memoField) {}

const unsigned char* MemoReader::bytes(std::uint64_t offset, std::size_t n) {
  if (offset < windowAt_ || offset + n > windowAt_ + windowSize_) {
    window_.resize(std::max(kWindow, n));
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), memo_.size_ - offset));
    windowAt_ = offset;
    windowSize_ = memo_.file_.readAt(offset, window_.data(), want);
    if (windowSize_ < n) return nullptr;
  }
  return window_.data() + (offset - windowAt_);
}

std::string_view MemoReader::text(std::uint32_t row) {
  const std::uint32_t block = table_.memoBlock(row, field_);
  if (block == 0) return {};
  const std::uint64_t offset = static_cast<std::uint64_t>(block) * MemoFile::kBlockSize;
  // A dBASE IV text with a sound block header is served from the window;
  // anything else (a dBASE III text, a damaged block) is read, and reported,
  // the one way the table reads it.
  if (!memo_.dbase3_ && offset + 8 <= memo_.size_) {
    if (const unsigned char* h = bytes(offset, 8); h && h[0] == 0xFF && h[1] == 0xFF) {
      const std::uint32_t length = GetU32(h + 4);
      if (length >= 8 && offset + length <= table_.memoEnd(block))
        if (const unsigned char* p = bytes(offset, length))
          return {reinterpret_cast<const char*>(p) + 8, length - 8};
    }
  }
  other_ = table_.memo(row, field_);
  return other_;
}

}  // namespace tarabuk
