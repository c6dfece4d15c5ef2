#pragma once
// The text of a path for a message: the file system's UTF-8 turned into the
// Windows-1250 of the program's texts.
#include <filesystem>
#include <string>

namespace tarabuk {

std::string PathText(const std::filesystem::path& path);
std::string PathText(const std::string& utf8Path);

}  // namespace tarabuk
