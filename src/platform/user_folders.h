#pragma once
// Where the program's files live on this system.
#include <filesystem>

namespace tarabuk {

// The folder of the running program: the tables and the tree file lie there.
std::filesystem::path ExecutableFolder();
// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config): the
// settings file and the registry file lie there, never in the program's folder.
std::filesystem::path ConfigFolder();
std::filesystem::path DefaultSettingsFile();  // ConfigFolder() / "Tarabuk.ini"
std::filesystem::path DefaultRegistryFile();  // ConfigFolder() / "Tarabuk.reg"

}  // namespace tarabuk
