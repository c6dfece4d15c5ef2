#pragma once
// Paths as the program builds them (Windows style, "folder\name") and files
// copied from Windows that keep their own spelling ("Folders.dbx").
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarabuk {

// Turns "\" into "/" so a path built the Windows way names the same place.
std::filesystem::path NativePath(std::string_view windowsPath);

// The file `name` in `folder`: the exact name when it exists, else the one
// entry of the folder whose name matches without regard to ASCII letter case.
// Empty when neither exists.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path& folder,
                                              std::string_view name);

// FindFile, or folder / name when nothing matches (the name a new file gets).
std::filesystem::path ResolveFile(const std::filesystem::path& folder, std::string_view name);

}  // namespace tarabuk
