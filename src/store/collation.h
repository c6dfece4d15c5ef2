#pragma once
// The order of text in the indexes: Slovak collation (č after c, ch after h),
// letter case ignored, diacritics significant.
#include <string>
#include <string_view>

namespace tarabuk {

// A byte string whose plain byte order is the collation order of the
// Windows-1250 texts it was made from.
std::string SlovakSortKey(std::string_view cp1250);

}  // namespace tarabuk
