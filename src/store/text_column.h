#pragma once
// The values of one character field for every row, held as the table file
// holds them: a fixed-width slot per row, so a row costs its field width and
// one length byte instead of a string object and its own allocation.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarabuk {

class TextColumn {
public:
  TextColumn() = default;
  explicit TextColumn(std::size_t width) : width_(width) {}

  std::size_t size() const { return lengths_.size(); }
  void resize(std::size_t rows) {
    bytes_.resize(rows * width_);
    lengths_.resize(rows, 0);
  }
  void push_back() { resize(size() + 1); }

  // A value as a reopened table reads it: cut to the field width, trailing
  // blanks and NULs dropped.
  static std::string_view Stored(std::string_view text, std::size_t width) {
    if (text.size() > width) text = text.substr(0, width);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
  }
  void set(std::size_t row, std::string_view text) {
    text = Stored(text, width_);
    if (!text.empty()) text.copy(bytes_.data() + row * width_, text.size());
    lengths_[row] = static_cast<std::uint8_t>(text.size());
  }
  std::string_view at(std::size_t row) const { return {bytes_.data() + row * width_, lengths_[row]}; }

private:
  std::size_t width_ = 0;  // at most 254, as dBASE allows
  std::vector<char> bytes_;
  std::vector<std::uint8_t> lengths_;
};

}  // namespace tarabuk
