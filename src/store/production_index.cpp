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

// The key of a row: each text field padded to its width, each date as
// YYYYMMDD (blanks when unset), as dBASE builds VEC+DTOS(DATUM).
std::string keyOf(const Table& table, const std::vector<int>& fields, std::uint32_t row) {
  std::string key;
  for (const int f : fields) {
    const FieldDef& def = table.fields()[static_cast<std::size_t>(f)];
    if (def.type == FieldType::Date) {
      const auto day = table.day(row, f);
      if (day > 0) {
        const Date d = Date::fromDayNumber(day);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
        key += buf;
      } else {
        key.append(8, ' ');
      }
    } else {
      std::string text = table.text(row, f).substr(0, static_cast<std::size_t>(def.width));
      text.resize(static_cast<std::size_t>(def.width), ' ');
      key += text;
    }
  }
  return key;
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
    for (const auto row : orders[i]) tag.keys.push_back({keyOf(table, fields, row), row + 1});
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
    MdxInfo info = readMdx(mdx, true);
    if (upper(info.dataFileName) != upper(baseName.substr(0, 16))) return std::nullopt;
    if (info.tags.size() != indexes.size()) return std::nullopt;
    std::vector<std::vector<std::uint32_t>> orders;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      auto& tag = info.tags[i];
      auto& records = tag.records;
      if (tag.name != indexes[i].name || records.size() != liveRows) return std::nullopt;
      // Every key as the record has it now: an index of another table with
      // the same tags and count holds other keys.
      const auto fields = fieldNumbers(table, indexes[i]);
      for (std::size_t k = 0; k < records.size(); ++k) {
        auto& r = records[k];
        if (r == 0 || r > table.rowCount()) return std::nullopt;
        --r;
        if (tag.keys[k] != keyOf(table, fields, r)) return std::nullopt;
      }
      tag.keys = {};
      orders.push_back(std::move(records));
    }
    return orders;
  } catch (const MdxError&) {
    return std::nullopt;
  }
}

}  // namespace tarabuk
