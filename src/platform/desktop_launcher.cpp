#include "platform/desktop_launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "util/cp1250.h"
#include "platform/file_path.h"
#include "platform/registry_file.h"
#include "platform/user_folders.h"

namespace tarabuk {
namespace {

constexpr std::string_view kShellFoldersKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The mail program's icon of the freedesktop icon naming scheme.
constexpr std::string_view kIconName = "internet-mail";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// What follows the last "\", "/" or ":".
std::string_view fileNamePart(std::string_view name) {
  const auto cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::string_view withoutExtension(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  return dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
}

std::string launcherFileName(std::string_view name) {
  return std::string(withoutExtension(fileNamePart(name))) + ".desktop";
}

// The Desktop Entry escapes of a string value.
std::string escapeValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

// One argument of an Exec line, quoted when it holds a reserved character;
// "%" is doubled so it never reads as a field code.
std::string execArgument(std::string_view arg) {
  static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

// A Windows command tail split into its arguments: blanks separate them,
// double quotes group blanks into one and are dropped.
std::vector<std::string> splitArguments(std::string_view tail) {
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false, started = false;
  for (char c : tail) {
    if (c == '"') {
      inQuotes = !inQuotes;
      started = true;
    } else if (!inQuotes && (c == ' ' || c == '\t')) {
      if (started) args.push_back(std::move(current));
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) args.push_back(std::move(current));
  return args;
}

// The program the launcher starts: the path as given, or without ".exe"
// when only that file exists (the program has no such suffix here).
std::filesystem::path programPath(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && equalsIgnoringCase(path.extension().string(), ".exe")) {
    auto bare = path;
    bare.replace_extension();
    if (std::filesystem::exists(bare, ec)) return bare;
  }
  return path;
}

// A folder as Path= names it, with a final "/".
std::string folderText(const std::filesystem::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

std::string launcherText(std::string_view name, const std::filesystem::path& target,
                         const std::filesystem::path& workingFolder, std::string_view arguments,
                         std::string_view description) {
  const std::filesystem::path program = programPath(target);
  std::string exec = execArgument(program.string());
  for (const std::string& arg : splitArguments(cp1250ToUtf8(arguments))) exec += ' ' + execArgument(arg);

  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + escapeValue(cp1250ToUtf8(withoutExtension(fileNamePart(name)))) + "\n";
  if (!description.empty()) text += "Comment=" + escapeValue(cp1250ToUtf8(description)) + "\n";
  text += "Exec=" + escapeValue(exec) + "\n";
  if (!workingFolder.empty()) text += "Path=" + escapeValue(folderText(workingFolder)) + "\n";
  else if (program.has_parent_path()) text += "Path=" + escapeValue(folderText(program.parent_path())) + "\n";
  text += "Icon=" + std::string(kIconName) + "\n";
  text += "Terminal=false\n";
  return text;
}

// Creates the file only when nothing of that name exists; a failed write
// leaves no file behind. Desktops start only launchers marked executable.
std::error_code writeNewLauncher(const std::filesystem::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wx");
  if (!f) return {errno, std::generic_category()};
  std::error_code error;
  auto fail = [&] {
    if (!error) error = {errno ? errno : EIO, std::generic_category()};
  };
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) fail();
  if (std::fflush(f) != 0) fail();
  struct stat st {};
  if (!error && fstat(fileno(f), &st) == 0) {
    const mode_t readable = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    fchmod(fileno(f), (st.st_mode & 07777) | S_IXUSR | (readable >> 2 & (S_IXGRP | S_IXOTH)));
  }
  if (std::fclose(f) != 0) fail();
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return error;
}

bool isDesktop(std::string_view folderName) { return equalsIgnoringCase(folderName, "Desktop"); }
bool isPrograms(std::string_view folderName) { return equalsIgnoringCase(folderName, "Programs"); }

}  // namespace

ShellFolders ShellFolders::current() {
  ShellFolders folders;
  folders.registryFile = DefaultRegistryFile();
  const char* home = std::getenv("HOME");
  folders.home = home && *home ? std::filesystem::path(home) : std::filesystem::current_path();
  folders.configHome = ConfigFolder();
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && data[0] == '/') folders.dataHome = data;
  return folders;
}

std::filesystem::path ApplicationsFolder(const ShellFolders& folders) {
  return (folders.dataHome.empty() ? folders.home / ".local" / "share" : folders.dataHome) / "applications";
}

std::filesystem::path XdgDesktopFolder(const ShellFolders& folders) {
  std::filesystem::path found = folders.home / "Desktop";
  std::ifstream in(folders.configHome / "user-dirs.dirs");
  std::string line;
  // Read as xdg-user-dirs does: the last valid line counts, values are
  // "$HOME/..." or absolute, backslash escapes the next character.
  while (std::getline(in, line)) {
    std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line.compare(p, 15, "XDG_DESKTOP_DIR") != 0) continue;
    p = line.find_first_not_of(" \t", p + 15);
    if (p == std::string::npos || line[p] != '=') continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line[p] != '"') continue;
    ++p;
    bool relative = false;
    if (line.compare(p, 5, "$HOME") == 0) {
      relative = true;
      p += 5;
    } else if (p >= line.size() || line[p] != '/') {
      continue;
    }
    std::string value;
    while (p < line.size() && line[p] != '"') {
      if (line[p] == '\\' && p + 1 < line.size()) ++p;
      value += line[p++];
    }
    if (!relative) {
      found = value;
    } else {
      while (!value.empty() && value.front() == '/') value.erase(0, 1);
      found = value.empty() ? folders.home : folders.home / value;
    }
  }
  return found;
}

std::filesystem::path ShortcutPath(const ShellFolders& folders, std::string_view folderName,
                                   std::string_view name) {
  const std::string fileName = launcherFileName(name);
  const std::string folder = RegistryFile(folders.registryFile).readString(kShellFoldersKey, folderName);
  if (!folder.empty()) return NativePath(cp1250ToUtf8(folder + "\\" + fileName));
  if (isDesktop(folderName)) return XdgDesktopFolder(folders) / cp1250ToUtf8(fileName);
  if (isPrograms(folderName)) return ApplicationsFolder(folders) / cp1250ToUtf8(fileName);
  return NativePath(cp1250ToUtf8(fileName));
}

ShortcutResult CreateShortcut(const ShellFolders& folders, std::string_view folderName, std::string_view name,
                              const std::filesystem::path& program, std::string_view arguments,
                              std::string_view description, int /*iconIndex*/, bool remove,
                              const std::filesystem::path& workingFolder) {
  const std::filesystem::path path = ShortcutPath(folders, folderName, name);
  std::error_code ec;
  if (remove) {
    std::filesystem::remove(path, ec);
    if (ec) return {ShortcutResult::kNotWritten, path, ec};
    return {ShortcutResult::kRemoved, path};
  }
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
    return {ShortcutResult::kKept, path};
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (isPrograms(folderName)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return {ShortcutResult::kNotWritten, path, ec};
  } else if (!std::filesystem::is_directory(folder, ec) ||
             (isDesktop(folderName) && std::filesystem::equivalent(folder, folders.home, ec))) {
    return {ShortcutResult::kNoFolder, path};
  }
  if (const std::error_code error =
          writeNewLauncher(path, launcherText(name, program, workingFolder, arguments, description)))
    return {ShortcutResult::kNotWritten, path, error};
  return {ShortcutResult::kWritten, path};
}

std::filesystem::path RunningProgramPath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // A program rebuilt or updated while it runs: the new file starts next time.
  constexpr std::string_view kGone = " (deleted)";
  const std::string text = exe.string();
  if (!std::filesystem::exists(exe, ec) && text.size() > kGone.size() &&
      text.compare(text.size() - kGone.size(), kGone.size(), kGone) == 0)
    exe = text.substr(0, text.size() - kGone.size());
  return exe;
}

}  // namespace tarabuk
