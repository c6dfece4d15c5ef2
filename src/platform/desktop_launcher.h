#pragma once
// The program's shortcut on the user's desktop, as a freedesktop launcher
// ("Tarabuk.desktop") rather than a Windows shell link.
//
// The folder is the one that the registry file's value under
//   \Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders
// names ("Desktop" -> "D:\Desk"). Without such a value, "Desktop" is the XDG
// desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop),
// "Programs" (the Start menu's programs on Windows) the user's applications
// folder, where the desktops' menus look for programs
// ($XDG_DATA_HOME/applications, else ~/.local/share/applications), and any
// other folder name gives the bare file name, relative to the current folder.
// Texts are Windows-1250, as everywhere in the core; "\" in the folder names
// of the registry is "/". The program and its working folder are paths of
// this system, written to the launcher byte for byte.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tarabuk {

// Where the user's folders are found.
struct ShellFolders {
  std::filesystem::path registryFile;  // Tarabuk.reg
  std::filesystem::path home;          // for ~/Desktop and $HOME in user-dirs.dirs
  std::filesystem::path configHome;    // holds user-dirs.dirs
  std::filesystem::path dataHome = {};  // holds applications/; empty: home/.local/share

  // The default registry file, $HOME, $XDG_CONFIG_HOME (else ~/.config) and
  // $XDG_DATA_HOME (else ~/.local/share).
  static ShellFolders current();
};

// The user's applications folder of `folders`: dataHome/applications.
std::filesystem::path ApplicationsFolder(const ShellFolders& folders);

// The XDG desktop folder of `folders`: XDG_DESKTOP_DIR from
// configHome/user-dirs.dirs, else home/Desktop.
std::filesystem::path XdgDesktopFolder(const ShellFolders& folders);

// The launcher file for `name` ("Tarabuk.exe", or a path whose file name part,
// after the last "\", "/" or ":", names it) in the shell folder `folderName`:
// the file name with its extension replaced by ".desktop" (added when it has
// none). A registry value that is not text throws RegistryError.
std::filesystem::path ShortcutPath(const ShellFolders& folders, std::string_view folderName,
                                   std::string_view name);

// What became of one launcher.
struct ShortcutResult {
  enum Outcome {
    kWritten,    // a new launcher is there
    kKept,       // a file of that name was there already and stays as it was
    kRemoved,    // removed on request (or there was none)
    kNoFolder,   // the folder does not exist (a desktop is never made)
    kNotWritten  // the folder or the file refused it: error says why
  };
  Outcome outcome;
  std::filesystem::path path;
  std::error_code error = {};
};

// Writes the launcher of ShortcutPath(folderName, name) starting the
// executable `program` with `arguments` (a Windows-style command tail:
// blanks separate, double quotes group) in `workingFolder`, or in the
// program's folder when that is empty; an existing file is never replaced.
// With remove set the file is deleted instead (a missing one is no error).
// A launcher that cannot be written leaves nothing half written. The
// applications folder is made when it is missing, as desktops expect of a
// program; a desktop folder is not, and one that is the home folder itself
// (user-dirs.dirs says so when the user has none) counts as none. A program
// ".../tarabuk.exe" is the one without ".exe" when only that exists. The
// icon is the theme's mail program icon: a Windows icon index has no
// meaning here.
ShortcutResult CreateShortcut(const ShellFolders& folders, std::string_view folderName, std::string_view name,
                              const std::filesystem::path& program, std::string_view arguments,
                              std::string_view description, int iconIndex, bool remove,
                              const std::filesystem::path& workingFolder = {});

// The executable of the running program, as the system names it
// (/proc/self/exe; a file replaced while it runs by the file now in its
// place). Empty when the system does not say.
std::filesystem::path RunningProgramPath();

}  // namespace tarabuk
