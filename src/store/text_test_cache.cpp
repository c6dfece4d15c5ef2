#include "store/text_test_cache.h"

#include <atomic>

#include "store/table.h"

namespace tarabuk {
namespace {

// Unique over every table of the process, so that a filter never takes a
// slot of one table for a slot of another opened at the same address.
std::uint64_t newVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

TextTestCache::TextTestCache(const Table& table) : table_(table), version_(newVersion()) {}

void TextTestCache::forget() {
  slots_.clear();
  version_ = newVersion();
}

int TextTestCache::slot(int field, std::string_view upper, bool prefix) const {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const TextTest& t = slots_[i].test;
    if (t.field == field && t.prefix == prefix && t.upper == upper) return static_cast<int>(i);
  }
  return -1;
}

void TextTestCache::make(const std::vector<TextTest>& tests) {
  const std::uint64_t asked = ++clock_;
  const auto& fields = table_.fields();
  const std::uint32_t rows = table_.rowCount();
  std::vector<std::size_t> made;
  for (const auto& test : tests) {
    if (test.field < 0 || static_cast<std::size_t>(test.field) >= fields.size() ||
        fields[static_cast<std::size_t>(test.field)].type != FieldType::Character)
      continue;
    if (const int s = slot(test.field, test.upper, test.prefix); s >= 0) {
      slots_[static_cast<std::size_t>(s)].asked = asked;
      continue;
    }
    std::size_t s = slots_.size();
    if (s == kSlots) {
      // The one asked for least recently, not by this filter.
      s = 0;
      for (std::size_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].asked < slots_[s].asked) s = i;
      if (slots_[s].asked == asked) break;
      version_ = newVersion();
    } else {
      slots_.emplace_back();
    }
    Slot& kept = slots_[s];
    kept.test = test;
    kept.asked = asked;
    kept.bits.assign((static_cast<std::size_t>(rows) + 63) / 64, 0);
    made.push_back(s);
  }
  if (made.empty()) return;
  // One pass in record order for every new test.
  for (std::uint32_t r = 0; r < rows; ++r)
    for (const std::size_t s : made) {
      Slot& kept = slots_[s];
      if (kept.test.matches(table_.text(r, kept.test.field))) kept.bits[r >> 6] |= std::uint64_t{1} << (r & 63);
    }
}

void TextTestCache::adopt(const TextTest& test, std::vector<std::uint64_t>&& bits) {
  if (slot(test.field, test.upper, test.prefix) >= 0 || slots_.size() == kSlots) return;
  slots_.push_back({test, std::move(bits), ++clock_});
}

void TextTestCache::rowAdded(std::uint32_t row, const std::vector<FieldValue>& values, bool) {
  if ((row & 63) == 0)
    for (Slot& kept : slots_) kept.bits.push_back(0);
  setBits(row, values);
}

void TextTestCache::setBits(std::uint32_t row, const std::vector<FieldValue>& values) {
  const auto& fields = table_.fields();
  for (Slot& kept : slots_) {
    const auto f = static_cast<std::size_t>(kept.test.field);
    if (f >= values.size()) continue;
    const auto width = static_cast<std::size_t>(fields[f].width);
    const std::uint64_t bit = std::uint64_t{1} << (row & 63);
    if (kept.test.matches(StoredText(values[f].text, width)))
      kept.bits[row >> 6] |= bit;
    else
      kept.bits[row >> 6] &= ~bit;
  }
}

}  // namespace tarabuk
