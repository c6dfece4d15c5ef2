#include "store/production_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "store/mdx_file.h"
#include "store/store_error.h"
#include "store/table.h"
#include "util/date.h"

namespace tarabuk {
namespace {

// DTOS of a day number, YYYYMMDD. Keys of a table repeat a few thousand days
// over and over, so the texts are kept in a small cache by day.
class DayTexts {
public:
  const char* of(std::int32_t day) {
    Slot& slot = slots_[static_cast<std::uint32_t>(day) % kSlots];
    if (slot.day != day) {
      const Date d = Date::fromDayNumber(day);
      int v[3] = {d.year(), d.month(), d.day()};
      const int digits[3] = {4, 2, 2};
      char* out = slot.text + 8;
      for (int i = 3; i-- > 0;)
        for (int k = 0; k < digits[i]; ++k, v[i] /= 10) *--out = static_cast<char>('0' + v[i] % 10);
      slot.day = day;
    }
    return slot.text;
  }

private:
  static constexpr std::uint32_t kSlots = 4096;
  struct Slot {
    std::int32_t day = 0;  // 0 is never a day that has a text
    char text[8];
  };
  Slot slots_[kSlots];
};

// The key of a row, written into key: each text field padded to its width,
// each date as YYYYMMDD (blanks when unset), as dBASE builds VEC+DTOS(DATUM).
void keyOf(const Table& table, const std::vector<int>& fields, std::uint32_t row, DayTexts& days,
           std::string& key) {
  key.clear();
  for (const int f : fields) {
    const FieldDef& def = table.fields()[static_cast<std::size_t>(f)];
    if (def.type == FieldType::Date) {
      const auto day = table.day(row, f);
      if (day > 0)
        key.append(days.of(day), 8);
      else
        key.append(8, ' ');
    } else {
      const auto width = static_cast<std::size_t>(def.width);
      const std::string_view text = table.text(row, f).substr(0, width);
      key.append(text);
      key.append(width - text.size(), ' ');
    }
  }
}

// A hash of one (record, key) pair. Keys of a tag all have its length, and
// each step is a bijection of the state for a given word, so two keys that
// differ anywhere give different hashes.
std::uint64_t pairHash(std::uint32_t record, std::string_view key) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = (record + 1ull) * 0xff51afd7ed558ccdull;
  auto step = [&](std::uint64_t word) {
    h = (h ^ word) * kMul;
    h ^= h >> 29;
  };
  std::size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, key.data() + at, 8);
    step(word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, key.data() + at, key.size() - at);
  step(tail ^ (std::uint64_t{key.size()} << 56));
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

struct IndexKeySums::Days : DayTexts {};

IndexKeySums::IndexKeySums(const std::vector<FieldDef>& fields, const std::vector<std::uint16_t>& offsets,
                           const std::vector<std::vector<int>>& indexFields)
    : fields_(fields), offsets_(offsets), indexFields_(indexFields), sums_(indexFields.size(), 0),
      days_(std::make_unique<Days>()) {}

IndexKeySums::~IndexKeySums() = default;
IndexKeySums::IndexKeySums(IndexKeySums&&) noexcept = default;

void IndexKeySums::add(std::uint32_t row, const unsigned char* record) {
  // The key keyOf makes from the table, made from the record's bytes: a
  // text as it stands, its trailing blanks and NULs as blanks; a date
  // through its day.
  FieldValue v;
  for (std::size_t i = 0; i < indexFields_.size(); ++i) {
    key_.clear();
    for (const int f : indexFields_[i]) {
      const FieldDef& def = fields_[static_cast<std::size_t>(f)];
      const auto* bytes = record + offsets_[static_cast<std::size_t>(f)];
      if (def.type == FieldType::Date) {
        DecodeField(def, bytes, v);
        if (v.day > 0)
          key_.append(days_->of(v.day), 8);
        else
          key_.append(8, ' ');
      } else {
        const auto width = static_cast<std::size_t>(def.width);
        std::size_t n = width;
        while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == '\0')) --n;
        key_.append(reinterpret_cast<const char*>(bytes), n);
        key_.append(width - n, ' ');
      }
    }
    sums_[i] += pairHash(row + 1, key_);
  }
}

std::string IndexExpression(const IndexDef& index, const std::vector<FieldDef>& fields) {
  std::string expr;
  for (const auto& name : index.fields) {
    if (!expr.empty()) expr += "+";
    bool isDate = false;
    for (const auto& f : fields)
      if (f.name == name) isDate = f.type == FieldType::Date;
    expr += isDate ? "DTOS(" + name + ")" : name;
  }
  return expr;
}

namespace {

std::vector<int> fieldNumbers(const Table& table, const IndexDef& index) {
  std::vector<int> out;
  for (const auto& name : index.fields) out.push_back(table.fieldIndex(name));
  return out;
}

}  // namespace

void WriteProductionIndex(const Table& table, const std::filesystem::path& mdx, const std::string& baseName,
                          const std::vector<std::vector<std::uint32_t>>& orders) {
  std::vector<MdxTag> tags;
  std::vector<std::vector<int>> fields;
  for (std::size_t i = 0; i < table.indexes().size(); ++i) {
    const IndexDef& index = table.indexes()[i];
    fields.push_back(fieldNumbers(table, index));
    MdxTag tag;
    tag.name = index.name;
    tag.expression = IndexExpression(index, table.fields());
    tag.keyLength = 0;
    for (const int f : fields.back()) {
      const FieldDef& def = table.fields()[static_cast<std::size_t>(f)];
      tag.keyLength += def.type == FieldType::Date ? 8 : def.width;
    }
    tag.keysByRecord.assign(static_cast<std::size_t>(table.rowCount()) * static_cast<std::size_t>(tag.keyLength), ' ');
    tag.records.reserve(orders[i].size());
    for (const auto row : orders[i]) tag.records.push_back(row + 1);
    tags.push_back(std::move(tag));
  }
  // The keys of every tag are made in one pass in record order, as the
  // texts are read from the table file, each key where the tag's records
  // find it.
  std::string key;
  auto days = std::make_unique<DayTexts>();
  for (std::uint32_t row = 0; row < table.rowCount(); ++row) {
    if (table.deleted(row)) continue;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      keyOf(table, fields[i], row, *days, key);
      const auto length = static_cast<std::size_t>(tags[i].keyLength);
      key.copy(tags[i].keysByRecord.data() + row * length, length);
    }
  }
  try {
    writeMdx(mdx, baseName, tags);
  } catch (const MdxError& e) {
    throw StoreError(e.what());
  }
}

std::optional<std::vector<std::vector<std::uint32_t>>> ReadProductionIndexOrders(
    const Table& table, const std::filesystem::path& mdx, const std::string& baseName, std::uint32_t liveRows,
    const std::vector<std::uint64_t>* recordSums) {
  const auto& indexes = table.indexes();
  auto upper = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  try {
    std::vector<std::vector<int>> fields;
    for (const auto& index : indexes) fields.push_back(fieldNumbers(table, index));
    // Every key as the record has it now: an index of another table with
    // the same tags and count holds other keys. The file's pairs of record
    // and key come in key order, and looking up each record's fields in that
    // order would fetch them from all over memory; so each tag's pairs are
    // summed up by their hashes as the tree is walked (no key is kept) and
    // compared with the same sum made in record order. The caller checks
    // that each live record is there once, so the sums differ when a key
    // does.
    std::vector<std::uint64_t> fileSums(indexes.size(), 0);
    const MdxKeyCheck check = [&](std::size_t tag, std::uint32_t record, std::string_view key) {
      if (tag >= fields.size() || record == 0 || record > table.rowCount()) return false;
      fileSums[tag] += pairHash(record, key);
      return true;
    };
    MdxInfo info = readMdx(mdx, false, recordSums ? &check : nullptr);
    if (!info.keysAccepted) return std::nullopt;
    if (upper(info.dataFileName) != upper(baseName.substr(0, 16))) return std::nullopt;
    if (info.tags.size() != indexes.size()) return std::nullopt;
    for (std::size_t i = 0; i < indexes.size(); ++i)
      if (info.tags[i].name != indexes[i].name || info.tags[i].records.size() != liveRows) return std::nullopt;
    // One pass over the records for every tag: their texts are read from
    // the table file.
    if (recordSums && *recordSums != fileSums) return std::nullopt;
    std::vector<std::vector<std::uint32_t>> orders;
    for (auto& tag : info.tags) {
      auto& records = tag.records;
      for (auto& r : records) --r;
      orders.push_back(std::move(records));
    }
    return orders;
  } catch (const MdxError&) {
    return std::nullopt;
  }
}

}  // namespace tarabuk
