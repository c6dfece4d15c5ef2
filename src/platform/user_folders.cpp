/*
 * Locates the program's folder and the user's configuration folder, on which both default file
 * paths are built.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <system_error>

namespace tarabuk {

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  // The link names the running binary, so the result doesn't depend on the working directory
  // unless reading it fails.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path ConfigFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
  return std::filesystem::current_path();
}

std::filesystem::path DefaultSettingsFile() { return ConfigFolder() / "Tarabuk.ini"; }
std::filesystem::path DefaultRegistryFile() { return ConfigFolder() / "Tarabuk.reg"; }

}  // namespace tarabuk
