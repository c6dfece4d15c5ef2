#include "store/collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

UCollator* collator() {
  static const std::unique_ptr<UCollator, CollatorCloser> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("sk", &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU: Slovak collation is not available");
    ucol_setStrength(c, UCOL_SECONDARY);
    return std::unique_ptr<UCollator, CollatorCloser>(c);
  }();
  return instance.get();
}

// Windows-1250 maps every byte to one UTF-16 unit.
const std::array<UChar, 256>& utf16Units() {
  static const std::array<UChar, 256> table = [] {
    std::array<UChar, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::string utf8 = cp1250ToUtf8(std::string(1, static_cast<char>(b)));
      UChar unit[2] = {};
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF8(unit, 2, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
      t[static_cast<std::size_t>(b)] = U_SUCCESS(status) && length == 1 ? unit[0] : 0xFFFD;
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string SlovakSortKey(std::string_view cp1250) {
  thread_local std::vector<UChar> units;
  thread_local std::vector<uint8_t> key;
  const auto& table = utf16Units();
  units.resize(cp1250.size() + 1);
  for (std::size_t i = 0; i < cp1250.size(); ++i) units[i] = table[static_cast<unsigned char>(cp1250[i])];
  const auto length = static_cast<int32_t>(cp1250.size());
  if (key.size() < 64) key.resize(64);
  int32_t n = ucol_getSortKey(collator(), units.data(), length, key.data(),
                              static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(n));
    n = ucol_getSortKey(collator(), units.data(), length, key.data(), n);
  }
  // The key ends in a NUL, which we leave out.
  return std::string(reinterpret_cast<const char*>(key.data()), n > 0 ? static_cast<std::size_t>(n - 1) : 0);
}

}  // namespace tarabuk
