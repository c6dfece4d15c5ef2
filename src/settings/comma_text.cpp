/*
 * Converts a keyword list to and from one line of quoted items. Decoding counts the quotes and
 * picks the fields between them, so commas inside an item do no harm.
 */
#include "settings/comma_text.h"

#include <cstdint>

#include "store/text_order.h"
#include "util/text.h"

namespace tarabuk {

std::vector<std::string> GetCommaText(std::string_view text) {
  std::string stored;
  stored.reserve(text.size() + 2);
  stored += '"';
  stored += text;
  stored += '"';
  // With the outer quotes back, a","b holds 4 quotes, giving 2 pieces at fields 1 and 3. The mask
  // makes 256 quotes count as 0, which yields an empty list.
  const int quotes = CountOccurrences("\"", stored) & 0xFF;
  // quotes / 2 to the nearest whole number, halves to the even one.
  int pieces = quotes / 2;
  if (quotes % 2 == 1 && pieces % 2 == 1) ++pieces;

  std::vector<std::string> items;
  for (int k = 1; k <= pieces; ++k) {
    std::string piece = FieldAt("\"", stored, static_cast<std::uint8_t>(2 * k - 1));
    if (!piece.empty()) items.push_back(std::move(piece));
  }
  SortIgnoringCase(items);
  return items;
}

std::string SetCommaText(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    text += '"';
    text += items[i];
    text += '"';
  }
  return text;
}

bool CommaTextFits(const std::vector<std::string>& items) {
  if (items.size() > kCommaTextMaxItems) return false;
  // Each item costs two quotes and a comma, except that the last has no comma.
  std::size_t chars = items.empty() ? 0 : items.size() * 3 - 1;
  for (const auto& item : items) {
    if (item.empty() || item.find('"') != std::string::npos) return false;
    chars += item.size();
  }
  return chars <= kCommaTextMaxChars;
}

}  // namespace tarabuk
