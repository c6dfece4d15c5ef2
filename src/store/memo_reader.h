#pragma once
// Reads the memo texts of many records one after the other, as a search
// walks them: the memo file is read in large pieces and a text is handed out
// as a view into them, so a walk over 100 000 texts costs about one pass
// over the file's bytes instead of a read and a copy per text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

class MemoFile;
class Table;

class MemoReader {
public:
  MemoReader(const Table& table, int memoField);

  // The text of the row's memo; valid until the next call. Reads as
  // Table::memo does: a damaged memo is "" and reported.
  std::string_view text(std::uint32_t row);

private:
  // The bytes [offset, offset + n) of the memo file, from the window.
  const unsigned char* bytes(std::uint64_t offset, std::size_t n);

  const Table& table_;
  const MemoFile& memo_;
  int field_;
  std::vector<unsigned char> window_;
  std::uint64_t windowAt_ = 0;
  std::size_t windowSize_ = 0;
  std::string other_;  // a text the window does not serve, read as a whole
};

}  // namespace tarabuk
