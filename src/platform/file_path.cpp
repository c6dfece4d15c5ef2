#include "platform/file_path.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace tarabuk {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::filesystem::path NativePath(std::string_view windowsPath) {
  std::string p(windowsPath);
  std::replace(p.begin(), p.end(), '\\', '/');
  return std::filesystem::path(p);
}

std::optional<std::filesystem::path> FindFile(const std::filesystem::path& folder,
                                              std::string_view name) {
  std::error_code ec;
  const auto exact = folder / NativePath(name);
  if (std::filesystem::exists(exact, ec)) return exact;
  const auto wanted = NativePath(name).filename().string();
  const auto dir = (folder / NativePath(name)).parent_path();
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto entry = it->path().filename().string();
    if (sameIgnoringCase(entry, wanted)) return it->path();
  }
  return std::nullopt;
}

std::filesystem::path ResolveFile(const std::filesystem::path& folder, std::string_view name) {
  if (auto found = FindFile(folder, name)) return *found;
  return folder / NativePath(name);
}

}  // namespace tarabuk
