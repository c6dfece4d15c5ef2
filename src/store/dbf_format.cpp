#include "store/dbf_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "store/store_error.h"
#include "util/cp1250.h"
#include "util/date.h"

#include <cctype>

namespace tarabuk {
namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;

[[noreturn]] void notATable(const File& file, const std::string& why) {
  throw StoreError(W("Súbor ") + PathText(file.path()) + W(" nie je tabuľka dBASE (") + W(why) +
                   ").");
}

bool knownVersion(std::uint8_t v) {
  return v == 0x03 || v == 0x83 || v == 0x04 || v == 0x8B || v == 0x0B;
}

bool knownType(char t) {
  return t == 'C' || t == 'D' || t == 'M' || t == 'L' || t == 'F' || t == 'N';
}

}  // namespace

bool DbfLayout::hasMemo() const {
  return std::any_of(fields.begin(), fields.end(),
                     [](const FieldDef& f) { return f.type == FieldType::Memo; });
}

DbfLayout NewDbfLayout(const std::vector<FieldDef>& fields, bool productionIndex,
                       const std::vector<std::string>&) {
  DbfLayout layout;
  layout.fields = fields;
  layout.productionIndex = productionIndex;
  layout.version = layout.hasMemo() ? 0x8B : 0x04;
  std::uint16_t offset = 1;
  for (const auto& f : fields) {
    layout.offsets.push_back(offset);
    offset = static_cast<std::uint16_t>(offset + f.width);
  }
  layout.recordLength = offset;
  layout.headerLength = static_cast<std::uint16_t>(kHeaderSize + kDescriptorSize * fields.size() + 1);
  return layout;
}

DbfLayout ReadDbfHeader(const File& file) {
  unsigned char h[kHeaderSize];
  if (file.readAt(0, h, kHeaderSize) != kHeaderSize) notATable(file, "súbor je kratší ako hlavička");
  DbfLayout layout;
  layout.version = h[0];
  if (!knownVersion(layout.version)) notATable(file, "neznáma verzia");
  layout.recordCount = GetU32(h + 4);
  layout.headerLength = GetU16(h + 8);
  layout.recordLength = GetU16(h + 10);
  layout.productionIndex = h[28] != 0;
  layout.languageDriver = h[29];
  if (layout.headerLength < kHeaderSize + kDescriptorSize + 1 || layout.recordLength < 2)
    notATable(file, "chybná dĺžka hlavičky alebo záznamu");
  const std::size_t maxFields = (layout.headerLength - kHeaderSize - 1) / kDescriptorSize;
  std::vector<unsigned char> d(maxFields * kDescriptorSize + 1);
  if (file.readAt(kHeaderSize, d.data(), d.size()) != d.size())
    notATable(file, "súbor je kratší ako popis polí");
  std::uint16_t offset = 1;
  for (std::size_t i = 0; i < maxFields; ++i) {
    const unsigned char* p = d.data() + i * kDescriptorSize;
    if (p[0] == 0x0D) break;
    FieldDef f;
    const auto* name = reinterpret_cast<const char*>(p);
    f.name.assign(name, strnlen(name, 11));
    for (auto& c : f.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!knownType(static_cast<char>(p[11]))) notATable(file, "neznámy typ poľa " + f.name);
    f.type = static_cast<FieldType>(p[11]);
    f.width = p[16];
    f.decimals = p[17];
    if (f.width == 0) notATable(file, "pole " + f.name + " má nulovú šírku");
    layout.fields.push_back(f);
    layout.offsets.push_back(offset);
    offset = static_cast<std::uint16_t>(offset + f.width);
  }
  if (layout.fields.empty()) notATable(file, "žiadne polia");
  if (offset != layout.recordLength) notATable(file, "dĺžka záznamu nesedí s poliami");
  return layout;
}

DbfLayout ReadDbfLayout(const File& file) {
  DbfLayout layout = ReadDbfHeader(file);
  const std::uint64_t needed = layout.recordOffset(layout.recordCount);
  const std::uint64_t size = file.size();
  if (size < needed) {
    const std::uint64_t present =
        size > layout.headerLength ? (size - layout.headerLength) / layout.recordLength : 0;
    throw StoreError(W("Súbor ") + PathText(file.path()) + W(" je poškodený: hlavička uvádza ") +
                     std::to_string(layout.recordCount) + W(" záznamov, ale súbor ich obsahuje len ") +
                     std::to_string(present) + ".");
  }
  return layout;
}

std::vector<unsigned char> EncodeDbfHeader(const DbfLayout& layout) {
  std::vector<unsigned char> h(kHeaderSize, 0);
  h[0] = layout.version;
  const std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  h[1] = static_cast<unsigned char>(tm.tm_year % 256);
  h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
  h[3] = static_cast<unsigned char>(tm.tm_mday);
  PutU32(&h[4], layout.recordCount);
  PutU16(&h[8], layout.headerLength);
  PutU16(&h[10], layout.recordLength);
  h[28] = layout.productionIndex ? 1 : 0;
  h[29] = layout.languageDriver;
  return h;
}

std::vector<unsigned char> EncodeDbfPreamble(const DbfLayout& layout,
                                             const std::vector<std::string>& indexedFields) {
  auto out = EncodeDbfHeader(layout);
  for (const auto& f : layout.fields) {
    unsigned char d[kDescriptorSize] = {};
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = static_cast<unsigned char>(f.type);
    d[16] = static_cast<unsigned char>(f.width);
    d[17] = static_cast<unsigned char>(f.decimals);
    // dBASE IV marks the fields that have a tag in the production index.
    if (std::find(indexedFields.begin(), indexedFields.end(), f.name) != indexedFields.end())
      d[31] = 1;
    out.insert(out.end(), d, d + kDescriptorSize);
  }
  out.push_back(0x0D);
  out.resize(layout.headerLength, 0);
  return out;
}

std::string_view StoredText(std::string_view text, std::size_t width) {
  if (text.size() > width) text = text.substr(0, width);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

void DecodeField(const FieldDef& def, const unsigned char* bytes, FieldValue& out) {
  const auto* s = reinterpret_cast<const char*>(bytes);
  std::size_t n = static_cast<std::size_t>(def.width);
  auto trimmed = [&]() {
    std::size_t b = 0, e = n;
    while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return std::string_view(s + b, e - b);
  };
  switch (def.type) {
    case FieldType::Character: out.text = StoredText({s, n}, n); break;
    case FieldType::Date: {
      out.day = 0;
      const auto t = trimmed();
      if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        auto digits = [&](std::size_t at, std::size_t count) {
          int v = 0;
          for (std::size_t i = at; i < at + count; ++i) v = v * 10 + (t[i] - '0');
          return v;
        };
        if (auto date = Date::fromYmd(digits(0, 4), digits(4, 2), digits(6, 2))) out.day = date->dayNumber();
      }
      break;
    }
    case FieldType::Logical: {
      const char c = s[0];
      out.logical = (c == 'T' || c == 't' || c == 'Y' || c == 'y')   ? 1
                    : (c == 'F' || c == 'f' || c == 'N' || c == 'n') ? 0
                                                                     : -1;
      break;
    }
    case FieldType::Float:
    case FieldType::Numeric: {
      const auto t = trimmed();
      out.number.reset();
      if (t.empty()) break;
      // Whole numbers, such as every record number, exactly as strtod reads them.
      const bool negative = t[0] == '-';
      const std::size_t from = (negative || t[0] == '+') ? 1 : 0;
      if (t.size() > from && t.size() - from <= 15 &&
          std::all_of(t.begin() + static_cast<std::ptrdiff_t>(from), t.end(),
                      [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t v = 0;
        for (std::size_t i = from; i < t.size(); ++i) v = v * 10 + (t[i] - '0');
        out.number = negative ? -static_cast<double>(v) : static_cast<double>(v);
        break;
      }
      const std::string text(t);
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      if (end && *end == '\0' && std::isfinite(v)) out.number = v;
      break;
    }
    case FieldType::Memo: {
      const auto t = trimmed();
      out.memoBlock = 0;
      if (!t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::uint64_t v = 0;
        for (const char c : t)
          v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(c - '0'), 0xFFFFFFFFull);
        out.memoBlock = static_cast<std::uint32_t>(v);
      }
      out.memoLoaded = false;
      out.memoChanged = false;
      out.text.clear();
      break;
    }
  }
}

void EncodeField(const FieldDef& def, const FieldValue& value, unsigned char* bytes) {
  const std::size_t n = static_cast<std::size_t>(def.width);
  std::memset(bytes, ' ', n);
  auto rightAligned = [&](const std::string& t) {
    if (t.size() <= n)
      std::memcpy(bytes + n - t.size(), t.data(), t.size());
    else
      std::memset(bytes, '*', n);  // dBASE's mark for a number too wide for its field
  };
  switch (def.type) {
    case FieldType::Character:
      std::memcpy(bytes, value.text.data(), std::min(n, value.text.size()));
      break;
    case FieldType::Date:
      if (value.day > 0) {
        const Date d = Date::fromDayNumber(value.day);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
        std::memcpy(bytes, buf, std::min<std::size_t>(n, 8));
      }
      break;
    case FieldType::Logical:
      bytes[0] = value.logical < 0 ? ' ' : value.logical ? 'T' : 'F';
      break;
    case FieldType::Float:
    case FieldType::Numeric:
      if (value.number) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", def.decimals, *value.number);
        rightAligned(buf);
      }
      break;
    case FieldType::Memo:
      if (value.memoBlock > 0) rightAligned(std::to_string(value.memoBlock));
      break;
  }
}

}  // namespace tarabuk
