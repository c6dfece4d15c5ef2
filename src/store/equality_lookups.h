#pragma once
// The hash indexes of a table's fields (value -> its rows, in record order)
// for the filters' equality tests, with the lists known to hold one text only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/row_events.h"
#include "store/text_test.h"

namespace tarabuk {

class Table;

class EqualityLookups : public RowEvents {
public:
  explicit EqualityLookups(const Table& table);

  // The keys of the lists: a text's is a hash of its upper-cased value
  // without trailing blanks, made without a copy, so a list holds every row
  // with an equal value and, very rarely, one with another.
  static std::uint64_t TextKey(std::string_view text);
  static std::uint64_t DayKey(std::int32_t day) { return static_cast<std::uint32_t>(day); }
  static std::uint64_t NumberKey(double value);
  static std::uint64_t LogicalKey(std::int8_t value) { return static_cast<std::uint8_t>(value); }

  // Rows whose field has key, in record order; made on first use.
  const std::vector<std::uint32_t>& rowsWithKey(int field, std::uint64_t key);
  // Whether the list of a text equality holds only rows that pass it (a
  // folder's discussions), so that a filter that is that equality takes its
  // candidates without testing them. Such lists are noted as a lookup is
  // made while its values are few; one is forgotten when a row comes in
  // with its key and another text (a hash collision), and when others edit.
  bool singleValueList(const TextTest& equality) const;
  // Makes, at the open, the lookups of the character fields the indexes
  // lead with (a discussion's folder), when they have few values.
  void makeFewValueLookups(const std::vector<std::vector<int>>& indexFields);

  void rowsReloaded() override;
  void othersEdited() override;
  void rowAdded(std::uint32_t row, const std::vector<FieldValue>& values, bool deleted) override;
  void rowChanging(std::uint32_t row, const std::vector<FieldValue>& values,
                   const std::vector<FieldValue>& loaded) override;
  void rowChanged(std::uint32_t row, const std::vector<FieldValue>& values) override;

private:
  using Lookup = std::unordered_map<std::uint64_t, std::vector<std::uint32_t>>;
  std::uint64_t keyOf(std::uint32_t row, int field) const;
  // With mostValues, gives up (and keeps none) past that many values.
  bool make(int field, std::size_t mostValues);
  // Forgets the single-value lists that a row's new values would break.
  void checkSingleValueLists(const std::vector<FieldValue>& values);

  const Table& table_;
  std::vector<std::optional<Lookup>> lookups_;
  // Per field: lists known to hold a single value, by key, with the
  // upper-cased text of their rows.
  std::vector<std::unordered_map<std::uint64_t, std::string>> singleValue_;
  // The keys of the row being changed, before the change.
  std::vector<std::uint64_t> oldKeys_;
};

}  // namespace tarabuk
