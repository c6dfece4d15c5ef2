#include "store/text_order.h"

#include <algorithm>
#include <utility>

#include "store/collation.h"
#include "util/text.h"

namespace tarabuk {

bool LessIgnoringCase(std::string_view a, std::string_view b) {
  // The Slovak collation of the lists' grids: "Čítačky" after "Cesta",
  // before "D". Texts it holds equal fall back to their own bytes.
  const int c = SlovakSortKey(a).compare(SlovakSortKey(b));
  if (c != 0) return c < 0;
  return a < b;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperCaseCE(a) == UpperCaseCE(b);
}

void SortIgnoringCase(std::vector<std::string>& items) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(items.size());
  for (auto& item : items) {
    std::string key = SlovakSortKey(item);
    keyed.emplace_back(std::move(key), std::move(item));
  }
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = std::move(keyed[i].second);
}

void InsertSortedIgnoringCase(std::vector<std::string>& items, std::string item) {
  const auto at = std::upper_bound(
      items.begin(), items.end(), item,
      [](const std::string& a, const std::string& b) { return LessIgnoringCase(a, b); });
  items.insert(at, std::move(item));
}

}  // namespace tarabuk
