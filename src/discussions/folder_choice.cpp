#include "discussions/folder_choice.h"

#include "settings/folder_tree.h"
#include "store/text_order.h"
#include "util/text.h"

namespace tarabuk {

std::vector<std::string> FolderChoices(const FolderTree& folders) {
  std::vector<std::string> names = folders.names();
  SortIgnoringCase(names);
  RemoveDuplicateItems(names);
  return names;
}

int PreselectedFolder(const std::vector<std::string>& choices, const std::optional<std::string>& folder,
                      int fieldWidth) {
  if (!folder) return -1;
  // What DISKUSIA gives back for a name stored in it: cut to its width,
  // without the blanks that pad the field.
  const auto stored = [&](const std::string& name) {
    std::string_view s(name);
    if (fieldWidth > 0) s = s.substr(0, static_cast<std::size_t>(fieldWidth));
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  int found = -1;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::string_view name = stored(choices[i]);
    if (name == *folder) return static_cast<int>(i);
    if (found < 0 && EqualIgnoringCase(name, *folder)) found = static_cast<int>(i);
  }
  return found;
}

}  // namespace tarabuk
