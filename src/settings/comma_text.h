#pragma once
// Comma text: a list of keywords kept in one settings value, each item in
// double quotes, items joined by single commas ("a","b","c"); an empty list
// is empty text. The settings file drops the outer pair of quotes on reading,
// which GetCommaText puts back.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

// The decoder only sees the low 8 bits of the quote count, and a settings
// value reads back as at most 2047 characters, so a longer list loses items.
inline constexpr std::size_t kCommaTextMaxItems = 127;
inline constexpr std::size_t kCommaTextMaxChars = 2047;

// Decodes text as read from the settings file. Empty items are skipped; the
// list comes out sorted by LessIgnoringCase (store/text_order.h), repeated
// items included.
std::vector<std::string> GetCommaText(std::string_view text);

// Encodes items as stored. Items are written as they are; an item holding a
// double quote does not survive decoding (CommaTextFits says so).
std::string SetCommaText(const std::vector<std::string>& items);

// True when GetCommaText gives back every item of the list after a store and
// a read: at most kCommaTextMaxItems items, at most kCommaTextMaxChars
// characters stored, no empty item and no item holding a double quote.
bool CommaTextFits(const std::vector<std::string>& items);

}  // namespace tarabuk
