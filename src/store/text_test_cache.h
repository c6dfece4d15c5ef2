#pragma once
// A per-row bitmap cache of the filters' text comparisons (equality, prefix):
// a view that tests every row reads no text the next time it is set.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "store/row_events.h"
#include "store/text_test.h"

namespace tarabuk {

class Table;

class TextTestCache : public RowEvents {
public:
  // At most kSlots tests are cached, a bit per row each; the one asked for
  // least recently goes first.
  static constexpr std::size_t kSlots = 8;
  explicit TextTestCache(const Table& table);

  // Makes the tests that are not cached yet, in one pass over the records.
  void make(const std::vector<TextTest>& tests);
  // Caches a test whose bits were made elsewhere (as the records were read),
  // one per row; a test cached already keeps its bits.
  void adopt(const TextTest& test, std::vector<std::uint64_t>&& bits);
  // The slot of a cached test; -1 when it is not cached.
  int slot(int field, std::string_view upper, bool prefix) const;
  bool matches(int slot, std::uint32_t row) const {
    return (slots_[static_cast<std::size_t>(slot)].bits[row >> 6] >> (row & 63)) & 1;
  }
  // Changes whenever a slot stops holding its test: a slot found under one
  // version holds the same test while the version stays. Unique over every
  // table of the process.
  std::uint64_t version() const { return version_; }

  void rowsReloaded() override { forget(); }
  void othersEdited() override { forget(); }
  void rowAdded(std::uint32_t row, const std::vector<FieldValue>& values, bool deleted) override;
  void rowChanging(std::uint32_t, const std::vector<FieldValue>&, const std::vector<FieldValue>&) override {}
  void rowChanged(std::uint32_t row, const std::vector<FieldValue>& values) override { setBits(row, values); }

private:
  struct Slot {
    TextTest test;
    std::vector<std::uint64_t> bits;
    std::uint64_t asked = 0;
  };
  void forget();
  void setBits(std::uint32_t row, const std::vector<FieldValue>& values);

  const Table& table_;
  std::vector<Slot> slots_;
  std::uint64_t version_;
  std::uint64_t clock_ = 0;
};

}  // namespace tarabuk
