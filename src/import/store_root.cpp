#include "import/store_root.h"

#include "util/cp1250.h"
#include "platform/file_path.h"

namespace tarabuk {

std::string ReadStoreRoot(const RegistryFile& registry) {
  std::string root = registry.readString("\\Software\\Microsoft\\Outlook Express", "Store Root");
  if (!root.empty()) return root;
  const std::string id = registry.readString("\\Identities", "Default User ID");
  return registry.readString("\\Identities\\" + id + "\\Software\\Microsoft\\Outlook Express\\5.0",
                             "Store Root");
}

std::filesystem::path StoreFilePath(std::string_view storeRoot, std::string_view name) {
  std::string windows(storeRoot);
  if (windows.empty() || windows.back() != '\\') windows += '\\';
  windows += name;
  const auto path = NativePath(cp1250ToUtf8(windows));
  return ResolveFile(path.parent_path(), path.filename().string());
}

}  // namespace tarabuk
