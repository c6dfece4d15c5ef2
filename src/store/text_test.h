#pragma once
// How the filter language compares a character field with a text constant,
// letter case ignored: in one place, for the filter's evaluation and for the
// tests a table keeps as bits.
#include <cstddef>
#include <string>
#include <string_view>

#include "util/text.h"

namespace tarabuk {

inline std::string_view TrimBlanksRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// -1, 0, 1 comparing a field value, upper-cased, with an upper-cased constant.
inline int CompareUpper(std::string_view value, std::string_view upperConst) {
  const auto& up = kUpperCaseCE;
  const std::size_t n = value.size() < upperConst.size() ? value.size() : upperConst.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = up[static_cast<unsigned char>(value[i])];
    const unsigned char b = static_cast<unsigned char>(upperConst[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (value.size() == upperConst.size()) return 0;
  return value.size() < upperConst.size() ? -1 : 1;
}

// The first characters of the field, padded with blanks as the record holds
// it, equal the prefix.
inline bool PrefixEquals(std::string_view value, std::string_view upperPrefix) {
  const auto& up = kUpperCaseCE;
  for (std::size_t i = 0; i < upperPrefix.size(); ++i) {
    const unsigned char a = i < value.size() ? up[static_cast<unsigned char>(value[i])] : ' ';
    if (a != static_cast<unsigned char>(upperPrefix[i])) return false;
  }
  return true;
}

// A character field equals an upper-cased constant, or begins with it.
struct TextTest {
  int field = -1;
  std::string upper;
  bool prefix = false;

  bool matches(std::string_view value) const {
    return prefix ? PrefixEquals(value, upper) : CompareUpper(TrimBlanksRight(value), upper) == 0;
  }
};

}  // namespace tarabuk
