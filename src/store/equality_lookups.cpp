#include "store/equality_lookups.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "store/dbf_format.h"
#include "store/table.h"
#include "util/fnv_hash.h"
#include "util/text.h"

namespace tarabuk {
namespace {

// A lookup notes its single-value lists while it has at most this many values: a
// folder name each, not a sender or a subject each.
constexpr std::size_t kMostValuesWithSingleValueLists = 4096;

}  // namespace

EqualityLookups::EqualityLookups(const Table& table) : table_(table) {}

std::uint64_t EqualityLookups::TextKey(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
  // FNV-1a over the upper-cased bytes, then a finishing mix so that the
  // low bits a hash table uses depend on every byte.
  std::uint64_t h = kFnvBasis;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ kUpperCaseCE[static_cast<unsigned char>(text[i])]) * kFnvPrime;
  return MixHashBits(h);
}

std::uint64_t EqualityLookups::NumberKey(double value) {
  if (std::isnan(value)) return 0x7ff8000000000000ull;  // blank
  if (value == 0) value = 0;                              // -0 equals 0
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t EqualityLookups::keyOf(std::uint32_t row, int field) const {
  switch (table_.fields()[static_cast<std::size_t>(field)].type) {
    case FieldType::Character: return TextKey(table_.text(row, field));
    case FieldType::Date: return DayKey(table_.day(row, field));
    case FieldType::Float:
    case FieldType::Numeric: return NumberKey(table_.number(row, field).value_or(NAN));
    case FieldType::Logical: return LogicalKey(table_.logical(row, field));
    case FieldType::Memo: return 0;
  }
  return 0;
}

void EqualityLookups::rowsReloaded() {
  const std::size_t nf = table_.fields().size();
  lookups_.assign(nf, std::nullopt);
  singleValue_.assign(nf, {});
}

void EqualityLookups::othersEdited() {
  // Any record may have changed: the lookups are made anew when next asked
  // for.
  for (auto& lookup : lookups_) lookup.reset();
  singleValue_.assign(table_.fields().size(), {});
}

bool EqualityLookups::singleValueList(const TextTest& equality) const {
  if (equality.prefix || equality.field < 0 || static_cast<std::size_t>(equality.field) >= singleValue_.size()) return false;
  const auto& lists = singleValue_[static_cast<std::size_t>(equality.field)];
  const auto it = lists.find(TextKey(equality.upper));
  return it != lists.end() && it->second == equality.upper;
}

void EqualityLookups::checkSingleValueLists(const std::vector<FieldValue>& values) {
  const auto& fields = table_.fields();
  for (std::size_t f = 0; f < singleValue_.size() && f < values.size(); ++f) {
    auto& lists = singleValue_[f];
    if (lists.empty()) continue;
    const std::string_view text = StoredText(values[f].text, static_cast<std::size_t>(fields[f].width));
    const auto it = lists.find(TextKey(text));
    if (it != lists.end() && CompareUpper(TrimBlanksRight(text), it->second) != 0) lists.erase(it);
  }
}

bool EqualityLookups::make(int field, std::size_t mostValues) {
  auto& h = lookups_[static_cast<std::size_t>(field)];
  h.emplace();
  const std::uint32_t rows = table_.rowCount();
  h->reserve(mostValues ? mostValues : rows + 16);
  // A character field's lists whose rows all hold one text, letter case
  // aside, are noted as single-value lists while the values are few: the texts are at
  // hand here, and a folder's view need not read them again.
  const bool text = table_.fields()[static_cast<std::size_t>(field)].type == FieldType::Character;
  std::unordered_map<std::uint64_t, std::string> pure;
  std::unordered_set<std::uint64_t> mixed;
  bool tracking = text;
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (table_.deleted(r)) continue;
    if (!tracking) {
      (*h)[keyOf(r, field)].push_back(r);
    } else {
      const std::string_view t = table_.text(r, field);
      const std::uint64_t k = TextKey(t);
      (*h)[k].push_back(r);
      if (!mixed.count(k)) {
        const auto [it, fresh] = pure.try_emplace(k);
        if (fresh) {
          it->second = UpperCaseCE(TrimBlanksRight(t));
        } else if (CompareUpper(TrimBlanksRight(t), it->second) != 0) {
          pure.erase(it);
          mixed.insert(k);
        }
      }
      if (h->size() > kMostValuesWithSingleValueLists) {
        tracking = false;
        pure.clear();
      }
    }
    if (mostValues && h->size() > mostValues) {
      h.reset();
      return false;
    }
  }
  for (auto& [k, upper] : pure) singleValue_[static_cast<std::size_t>(field)].emplace(k, std::move(upper));
  return true;
}

void EqualityLookups::makeFewValueLookups(const std::vector<std::vector<int>>& indexFields) {
  // A field with many values (a subject) is left to the first filter that
  // asks, and gives up early.
  constexpr std::size_t kFewValues = 256;
  for (const auto& fields : indexFields) {
    if (fields.empty()) continue;
    const int f = fields.front();
    if (table_.fields()[static_cast<std::size_t>(f)].type == FieldType::Character &&
        !lookups_[static_cast<std::size_t>(f)])
      make(f, kFewValues);
  }
}

const std::vector<std::uint32_t>& EqualityLookups::rowsWithKey(int field, std::uint64_t key) {
  auto& h = lookups_[static_cast<std::size_t>(field)];
  if (!h) make(field, 0);
  static const std::vector<std::uint32_t> none;
  const auto it = h->find(key);
  return it == h->end() ? none : it->second;
}

void EqualityLookups::rowAdded(std::uint32_t row, const std::vector<FieldValue>& values, bool) {
  checkSingleValueLists(values);
  for (std::size_t f = 0; f < lookups_.size(); ++f)
    if (lookups_[f]) (*lookups_[f])[keyOf(row, static_cast<int>(f))].push_back(row);
}

void EqualityLookups::rowChanging(std::uint32_t row, const std::vector<FieldValue>&,
                                  const std::vector<FieldValue>&) {
  oldKeys_.assign(lookups_.size(), 0);
  for (std::size_t f = 0; f < lookups_.size(); ++f)
    if (lookups_[f]) oldKeys_[f] = keyOf(row, static_cast<int>(f));
}

void EqualityLookups::rowChanged(std::uint32_t row, const std::vector<FieldValue>& values) {
  checkSingleValueLists(values);
  for (std::size_t f = 0; f < lookups_.size() && f < oldKeys_.size(); ++f) {
    if (!lookups_[f]) continue;
    const std::uint64_t newKey = keyOf(row, static_cast<int>(f));
    if (newKey == oldKeys_[f]) continue;
    // Lists stay in record order, so the filter's candidates need no sort.
    auto& list = (*lookups_[f])[oldKeys_[f]];
    const auto it = std::lower_bound(list.begin(), list.end(), row);
    if (it != list.end() && *it == row) list.erase(it);
    auto& into = (*lookups_[f])[newKey];
    into.insert(std::lower_bound(into.begin(), into.end(), row), row);
  }
  oldKeys_.clear();
}

}  // namespace tarabuk
