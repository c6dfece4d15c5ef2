#pragma once
// The folder where the import dialogs open: where files were last chosen.
// It is kept in the registry file, beside the store folder of Outlook
// Express, as a Windows program keeps such traces of the user's work under
// its own key of HKEY_CURRENT_USER. The settings file is the wrong place: its
// sections are the user's settings, which the settings dialog shows and
// saves whole, and a folder that changes with every import is none of them.
#include <filesystem>
#include <string>

namespace tarabuk {

class RegistryFile;

// "\Software\Tarabuk" / "Priečinok importu" (Windows-1250), where the
// imports' folder lies.
extern const char* const kProgramKey;
std::string ImportFolderValueName();

class RememberedFolder {
 public:
  // Kept for this run only.
  RememberedFolder() = default;
  // Kept under the value `valueName` of kProgramKey in `registry`, which must
  // outlive this object; read at the first use.
  RememberedFolder(RegistryFile& registry, std::string valueName);

  // Empty until a folder was remembered.
  std::filesystem::path folder() const;

  // Remembers the folder, and keeps it in the registry when it has one. A
  // name that Windows-1250 cannot write stays for this run only, and so does
  // any folder when the registry file cannot be written: the import goes on
  // without it, and the next choice tries again.
  void remember(const std::filesystem::path& folder);

 private:
  RegistryFile* registry_ = nullptr;
  std::string valueName_;
  mutable bool read_ = false;
  mutable std::filesystem::path folder_;
};

}  // namespace tarabuk
