#include "settings/folder_names.h"

#include "settings/folder_tree.h"
#include "store/text_test.h"
#include "util/text.h"

namespace tarabuk {

std::string_view StoredFolderName(std::string_view name) {
  return TrimBlanksRight(name.substr(0, kFolderNameWidth));
}

bool SameStoredFolder(std::string_view a, std::string_view b) {
  return CompareUpper(StoredFolderName(a), UpperCaseCE(StoredFolderName(b))) == 0;
}

const FolderNode* FolderNameClash(const FolderTree& tree, std::string_view name) {
  const FolderNode* clash = nullptr;
  tree.forEach([&](const FolderNode& node) {
    if (clash == nullptr && node.text() != name && SameStoredFolder(node.text(), name)) clash = &node;
  });
  return clash;
}

bool TreeKeepsFolder(const FolderTree& tree, std::string_view name) {
  bool kept = false;
  tree.forEach([&](const FolderNode& node) { kept = kept || SameStoredFolder(node.text(), name); });
  return kept;
}

}  // namespace tarabuk
