#pragma once
// "Alphabetical without regard to letter case", as every sorted list of the
// settings uses it: texts compare by the Slovak collation that the grids
// use (č after c, ch after h); texts it holds equal fall back to their own
// bytes, so the order does not depend on the order the items came in.
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

bool LessIgnoringCase(std::string_view a, std::string_view b);
// UpperCaseCE(a) == UpperCaseCE(b).
bool EqualIgnoringCase(std::string_view a, std::string_view b);

void SortIgnoringCase(std::vector<std::string>& items);
// Inserts item where it belongs in a list sorted by LessIgnoringCase; an
// equal item already there stays in front of it.
void InsertSortedIgnoringCase(std::vector<std::string>& items, std::string item);

}  // namespace tarabuk
