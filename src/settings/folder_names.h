#pragma once
// A discussion belongs to a folder by name alone: DISKUSIA keeps the first
// 20 characters of the name (Windows-1250, one byte a letter), and a
// folder's view compares them without regard to letter case or the blanks
// that pad the field. Two names that agree so show the same discussions.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarabuk {

class FolderNode;
class FolderTree;

inline constexpr std::size_t kFolderNameWidth = 20;

// What DISKUSIA keeps of a folder's name, as it reads back: the first 20
// characters without trailing blanks.
std::string_view StoredFolderName(std::string_view name);

// The two names select the same discussions.
bool SameStoredFolder(std::string_view a, std::string_view b);

// A node of tree whose name selects the same discussions as name without
// being that very name, which a new folder must not clash with; nullptr
// when there is none. A name repeated exactly is the same folder shown in
// two places, and is no clash.
const FolderNode* FolderNameClash(const FolderTree& tree, std::string_view name);

// Some node of tree selects the discussions of name.
bool TreeKeepsFolder(const FolderTree& tree, std::string_view name);

}  // namespace tarabuk
