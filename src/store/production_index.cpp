#include "store/production_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "store/mdx_file.h"
#include "store/store_error.h"
#include "store/table.h"
#include "util/date.h"

namespace tarabuk {
namespace {

// The key of a row, written into key: each text field padded to its width,
// each date as YYYYMMDD (blanks when unset), as dBASE builds VEC+DTOS(DATUM).
void keyOf(const Table& table, const std::vector<int>& fields, std::uint32_t row, std::string& key) {
  key.clear();
  for (const int f : fields) {
    const FieldDef& def = table.fields()[static_cast<std::size_t>(f)];
    if (def.type == FieldType::Date) {
      const auto day = table.day(row, f);
      if (day > 0) {
        const Date d = Date::fromDayNumber(day);
        const int parts[3] = {d.year(), d.month(), d.day()};
        const int digits[3] = {4, 2, 2};
        for (int i = 0; i < 3; ++i) {
          char buf[4];
          int v = parts[i];
          for (int k = digits[i]; k-- > 0; v /= 10) buf[k] = static_cast<char>('0' + v % 10);
          key.append(buf, static_cast<std::size_t>(digits[i]));
        }
      } else {
        key.append(8, ' ');
      }
    } else {
      const auto width = static_cast<std::size_t>(def.width);
      const std::string_view text = table.text(row, f).substr(0, width);
      key.append(text);
      key.append(width - text.size(), ' ');
    }
  }
}

}  // namespace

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
  for (std::size_t i = 0; i < table.indexes().size(); ++i) {
    const IndexDef& index = table.indexes()[i];
    const auto fields = fieldNumbers(table, index);
    MdxTag tag;
    tag.name = index.name;
    tag.expression = IndexExpression(index, table.fields());
    tag.keys.reserve(orders[i].size());
    std::string key;
    for (const auto row : orders[i]) {
      keyOf(table, fields, row, key);
      tag.keys.push_back({key, row + 1});
    }
    tag.keyLength = 0;
    for (const int f : fields) {
      const FieldDef& def = table.fields()[static_cast<std::size_t>(f)];
      tag.keyLength += def.type == FieldType::Date ? 8 : def.width;
    }
    tags.push_back(std::move(tag));
  }
  try {
    writeMdx(mdx, baseName, tags);
  } catch (const MdxError& e) {
    throw StoreError(e.what());
  }
}

std::optional<std::vector<std::vector<std::uint32_t>>> ReadProductionIndexOrders(
    const Table& table, const std::filesystem::path& mdx, const std::string& baseName, std::uint32_t liveRows) {
  const auto& indexes = table.indexes();
  auto upper = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  try {
    std::vector<std::vector<int>> fields;
    for (const auto& index : indexes) fields.push_back(fieldNumbers(table, index));
    // Every key as the record has it now: an index of another table with
    // the same tags and count holds other keys. Checked as the tree is
    // walked, so no key is kept.
    std::string expected;
    const MdxKeyCheck check = [&](std::size_t tag, std::uint32_t record, std::string_view key) {
      if (tag >= fields.size() || record == 0 || record > table.rowCount()) return false;
      keyOf(table, fields[tag], record - 1, expected);
      return key == expected;
    };
    MdxInfo info = readMdx(mdx, false, &check);
    if (!info.keysAccepted) return std::nullopt;
    if (upper(info.dataFileName) != upper(baseName.substr(0, 16))) return std::nullopt;
    if (info.tags.size() != indexes.size()) return std::nullopt;
    std::vector<std::vector<std::uint32_t>> orders;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      auto& tag = info.tags[i];
      auto& records = tag.records;
      if (tag.name != indexes[i].name || records.size() != liveRows) return std::nullopt;
      for (auto& r : records) --r;
      orders.push_back(std::move(records));
    }
    return orders;
  } catch (const MdxError&) {
    return std::nullopt;
  }
}

}  // namespace tarabuk
