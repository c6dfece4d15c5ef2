#pragma once
// Whole-file reading and writing for the small text files of the program
// (settings file, folder tree). A write never leaves half a file behind: the
// new contents go to a temporary file beside the old one, are flushed to disk
// and then renamed over it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarabuk {

// The file's bytes; nullopt when it does not exist. Throws std::system_error
// when it exists but cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Creates or replaces the file with bytes, flushed to disk before it returns.
// An existing file that refuses writing (permissions, a folder in its place)
// is refused here too, even where the folder would allow a rename over it.
// A symbolic link is followed, so the link stays. The file keeps its mode; a
// new one gets the usual mode under the process's umask. Where no temporary
// file can be made beside a writable file, the file is rewritten in place.
// Throws std::system_error.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tarabuk
