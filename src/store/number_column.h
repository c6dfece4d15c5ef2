#pragma once
// The values of one number field for every row. The record numbers the
// program writes, and whole numbers in general, take four bytes a row; a
// column that holds any other value takes eight from then on.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarabuk {

class NumberColumn {
public:
  std::size_t size() const { return wide_ ? any_.size() : whole_.size(); }
  void resize(std::size_t rows) {
    if (wide_)
      any_.resize(rows, NAN);
    else
      whole_.resize(rows, kBlank);
  }
  void push_back() { resize(size() + 1); }

  // NaN when blank.
  double at(std::size_t row) const {
    if (wide_) return any_[row];
    const std::int32_t v = whole_[row];
    return v == kBlank ? NAN : static_cast<double>(v);
  }
  void set(std::size_t row, double value) {
    if (!wide_ && !std::isnan(value) && !isWhole(value)) widen();
    if (wide_)
      any_[row] = value;
    else
      whole_[row] = std::isnan(value) ? kBlank : static_cast<std::int32_t>(value);
  }

private:
  static constexpr std::int32_t kBlank = std::numeric_limits<std::int32_t>::min();
  // -0 is kept as it is: it takes eight bytes.
  static bool isWhole(double v) {
    return v == std::floor(v) && v > kBlank && v <= std::numeric_limits<std::int32_t>::max() &&
           !(v == 0 && std::signbit(v));
  }
  void widen() {
    any_.resize(whole_.size());
    for (std::size_t r = 0; r < whole_.size(); ++r) any_[r] = at(r);
    wide_ = true;
    whole_.clear();
    whole_.shrink_to_fit();
  }
  std::vector<std::int32_t> whole_;
  std::vector<double> any_;
  bool wide_ = false;
};

}  // namespace tarabuk
