#pragma once
// The program's shortcut on the user's desktop, as a freedesktop launcher
// ("Tarabuk.desktop") rather than a Windows shell link.
//
// The folder is the one that the registry file's value under
//   \Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders
// names ("Desktop" -> "D:\Desk"); without such a value the Desktop is the XDG
// desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop), and any
// other folder name gives the bare file name, relative to the current folder.
// Texts are Windows-1250, as everywhere in the core; "\" in the folder names
// of the registry is "/". The program and its working folder are paths of
// this system, written to the launcher byte for byte.
#include <filesystem>
#include <string_view>

namespace tarabuk {

// Where the user's folders are found.
struct ShellFolders {
  std::filesystem::path registryFile;  // Tarabuk.reg
  std::filesystem::path home;          // for ~/Desktop and $HOME in user-dirs.dirs
  std::filesystem::path configHome;    // holds user-dirs.dirs

  // The default registry file, $HOME and $XDG_CONFIG_HOME (else ~/.config).
  static ShellFolders current();
};

// The XDG desktop folder of `folders`: XDG_DESKTOP_DIR from
// configHome/user-dirs.dirs, else home/Desktop.
std::filesystem::path XdgDesktopFolder(const ShellFolders& folders);

// The launcher file for `name` ("Tarabuk.exe", or a path whose file name part,
// after the last "\", "/" or ":", names it) in the shell folder `folderName`:
// the file name with its extension replaced by ".desktop" (added when it has
// none). A registry value that is not text throws RegistryError.
std::filesystem::path ShortcutPath(const ShellFolders& folders, std::string_view folderName,
                                   std::string_view name);

// Writes the launcher of ShortcutPath(folderName, name) starting the
// executable `program` with `arguments` (a Windows-style command tail:
// blanks separate, double quotes group) in `workingFolder`, or in the
// program's folder when that is empty; an existing file is never replaced.
// With remove set the file is deleted instead (a missing one is no error).
// A launcher that cannot be written is left out silently, with nothing half
// written. A program ".../tarabuk.exe" is the one without ".exe" when only
// that exists. The icon is the theme's mail program icon: a Windows icon
// index has no meaning here.
void CreateShortcut(const ShellFolders& folders, std::string_view folderName,
                    std::string_view name, const std::filesystem::path& program,
                    std::string_view arguments, std::string_view description, int iconIndex,
                    bool remove, const std::filesystem::path& workingFolder = {});

// The executable of the running program, as the system names it
// (/proc/self/exe; a file replaced while it runs by the file now in its
// place). Empty when the system does not say.
std::filesystem::path RunningProgramPath();

}  // namespace tarabuk
