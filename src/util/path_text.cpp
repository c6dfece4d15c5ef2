#include "util/path_text.h"

#include "util/cp1250.h"

namespace tarabuk {

std::string PathText(const std::filesystem::path& path) { return utf8ToCp1250(path.string()); }
std::string PathText(const std::string& utf8Path) { return utf8ToCp1250(utf8Path); }

}  // namespace tarabuk
