#include "store/collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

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

}  // namespace

std::string SlovakSortKey(std::string_view cp1250) {
  // Windows-1250 maps every byte to one UTF-16 unit.
  thread_local std::vector<UChar> units;
  thread_local std::vector<uint8_t> key;
  const std::string utf8 = cp1250ToUtf8(cp1250);
  units.resize(cp1250.size() + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) length = 0;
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
