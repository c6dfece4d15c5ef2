#include "platform/remembered_folder.h"

#include <utility>

#include "platform/registry_file.h"
#include "util/cp1250.h"

namespace tarabuk {

const char* const kProgramKey = "\\Software\\Tarabuk";
std::string ImportFolderValueName() { return W("Priečinok importu"); }

RememberedFolder::RememberedFolder(RegistryFile& registry, std::string valueName)
    : registry_(&registry), valueName_(std::move(valueName)) {}

std::filesystem::path RememberedFolder::folder() const {
  if (!read_ && registry_) {
    read_ = true;
    try {
      folder_ = cp1250ToUtf8(registry_->readString(kProgramKey, valueName_));
    } catch (const RegistryError&) {
      // A value of another type: as if none were kept; the next choice
      // writes a good one.
    }
  }
  return folder_;
}

void RememberedFolder::remember(const std::filesystem::path& folder) {
  read_ = true;
  folder_ = folder;
  if (!registry_ || folder.empty()) return;
  const std::string text = utf8ToCp1250(folder.string());
  if (cp1250ToUtf8(text) != folder.string()) return;
  try {
    registry_->writeString(kProgramKey, valueName_, text);
  } catch (const RegistryError&) {
  }
}

}  // namespace tarabuk
