#include "platform/desktop_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "support/temp_dir.h"
#include "util/cp1250.h"
#include "platform/registry_file.h"

namespace tarabuk {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Starts with a backslash and leaves out the hive, so it serves both as a key for RegistryFile and
// as the text that follows "[HKEY_CURRENT_USER" in a hand-written section line.
constexpr const char* kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class DesktopLauncher : public ::testing::Test {
 protected:
  // Must stay declared before folders, whose initializer builds its three paths from it; members
  // are initialized in order of declaration.
  TempDir dir;
  ShellFolders folders{dir / "Tarabuk.reg", dir / "home", dir / "config"};

  void SetUp() override {
    std::filesystem::create_directories(folders.home);
    std::filesystem::create_directories(folders.configHome);
  }
  void setDesktop(const std::string& utf8Path) {
    RegistryFile(folders.registryFile).writeString(kShellFolders, "Desktop", W(utf8Path));
  }
  void create(const std::filesystem::path& program, const std::string& arguments = "", bool remove = false) {
    CreateShortcut(folders, "Desktop", "Tarabuk.exe", program, W(arguments), "", 0, remove);
  }
};

// The folder part of the name is dropped, whether it ends in a backslash, a slash or just a drive
// colon. Only a final ".exe" is removed, so "Tara.buk.exe" gives "Tara.buk.desktop", and the
// letter case of the name is kept.
TEST_F(DesktopLauncher, PathFromTheShellFoldersValue) {
  setDesktop("D:\\Desk");
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Tarabuk.exe", "D:/Desk/Tarabuk.desktop"},
      {"C:\\Program Files\\Tarabuk\\Tarabuk.exe", "D:/Desk/Tarabuk.desktop"},
      {"C:Tarabuk.exe", "D:/Desk/Tarabuk.desktop"},
      {"/opt/tarabuk/tarabuk", "D:/Desk/tarabuk.desktop"},
      {"Tarabuk", "D:/Desk/Tarabuk.desktop"},
      {"Tara.buk.exe", "D:/Desk/Tara.buk.desktop"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortcutPath(folders, "Desktop", W(c.name)), std::filesystem::path(c.expected)) << c.name;
  // Value names match without regard to letter case, as in the registry.
  EXPECT_EQ(ShortcutPath(folders, "DESKTOP", "Tarabuk.exe"), std::filesystem::path("D:/Desk/Tarabuk.desktop"));
}

// The path goes into the registry through Windows-1250 and must come back as UTF-8 bytes, or it
// would name a different folder on disk.
TEST_F(DesktopLauncher, SlovakFolderNamesReachTheFileSystemAsUtf8) {
  setDesktop((dir.path() / "Pracovná plocha").string());
  EXPECT_EQ(ShortcutPath(folders, "Desktop", "Tarabuk.exe"), dir.path() / "Pracovná plocha" / "Tarabuk.desktop");
}

TEST_F(DesktopLauncher, WithoutAValueTheXdgDesktopFolder) {
  EXPECT_EQ(ShortcutPath(folders, "Desktop", "Tarabuk.exe"), folders.home / "Desktop" / "Tarabuk.desktop");
  // The programs of the menus: the applications folder.
  EXPECT_EQ(ShortcutPath(folders, "Programs", "Tarabuk.exe"),
            folders.home / ".local" / "share" / "applications" / "Tarabuk.desktop");
  ShellFolders withData = folders;
  withData.dataHome = dir / "data";
  EXPECT_EQ(ShortcutPath(withData, "programs", "Tarabuk.exe"), dir / "data" / "applications" / "Tarabuk.desktop");
  // Another folder name without a value: the bare file name.
  EXPECT_EQ(ShortcutPath(folders, "Startup", "Tarabuk.exe"), std::filesystem::path("Tarabuk.desktop"));

  struct Case {
    const char* dirs;
    std::filesystem::path expected;
  } cases[] = {
      {"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Stiahnuté\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n",
       folders.home / "Plocha"},
      {"  XDG_DESKTOP_DIR = \"/srv/plocha \\\"1\\\"\"\n", "/srv/plocha \"1\""},
      {"XDG_DESKTOP_DIR=\"$HOME/\"\n", folders.home},
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", folders.home / "B"},
      {"XDG_DESKTOP_DIR=\"relative/path\"\n", folders.home / "Desktop"},
      {"XDG_DESKTOP_DIRX=\"/x\"\n", folders.home / "Desktop"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(folders.configHome / "user-dirs.dirs", c.dirs);
    EXPECT_EQ(XdgDesktopFolder(folders), c.expected) << c.dirs;
  }
}

TEST_F(DesktopLauncher, ValueOfAnotherTypeIsAnError) {
  // Written as raw bytes because writeString stores strings only. A Desktop value that exists with
  // the wrong type must throw and not fall back to the XDG folder as a missing one does.
  WriteFileBytes(folders.registryFile,
                 std::string("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER") + kShellFolders +
                     "]\r\n\"Desktop\"=dword:00000001\r\n");
  EXPECT_THROW(ShortcutPath(folders, "Desktop", "Tarabuk.exe"), RegistryError);
  EXPECT_THROW(CreateShortcut(folders, "Desktop", "Tarabuk.exe", "/x", "", "", 0, false), RegistryError);
}

TEST_F(DesktopLauncher, WritesAnExecutableLauncher) {
  const auto desk = dir / "Desk";
  std::filesystem::create_directories(desk);
  setDesktop(desk.string());
  const auto app = dir / "app";
  std::filesystem::create_directories(app);
  WriteFileBytes(app / "tarabuk", "#!/bin/sh\n");

  // The Windows name of the program; here it has no ".exe".
  create(app / "tarabuk.exe");

  const auto file = desk / "Tarabuk.desktop";
  EXPECT_EQ(ReadFileBytes(file), "[Desktop Entry]\nType=Application\nName=Tarabuk\n"
                                 "Exec=" + (app / "tarabuk").string() + "\n"
                                 "Path=" + app.string() + "/\n"
                                 "Icon=internet-mail\nTerminal=false\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(DesktopLauncher, QuotesTheCommandLine) {
  const auto desk = dir / "Desk";
  std::filesystem::create_directories(desk);
  setDesktop(desk.string());
  const auto app = dir / "Môj $program";
  std::filesystem::create_directories(app);

  CreateShortcut(folders, "Desktop", "Tarabuk.exe", app / "tarabuk.exe",
                 W("-x \"dva slová\" 100% a\\b"), W("Čítanie konferencie"), 0, false);

  const std::string text = ReadFileBytes(desk / "Tarabuk.desktop");
  // Reserved characters quote an argument, "$" and "\" inside the quotes get
  // a backslash, "%" doubles, and the string escapes double every backslash.
  EXPECT_NE(text.find("\nExec=\"" + dir.path().string() + "/Môj \\\\$program/tarabuk.exe\" -x "
                      "\"dva slová\" 100%% \"a\\\\\\\\b\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nPath=" + app.string() + "/\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nComment=Čítanie konferencie\n"), std::string::npos) << text;
}

// The program lies in one folder and the tables in another: the launcher
// starts that program in the tables' folder, whatever its path holds.
TEST_F(DesktopLauncher, StartsTheProgramInTheFolderOfTheTables) {
  const auto desk = dir / "Desk";
  std::filesystem::create_directories(desk);
  setDesktop(desk.string());
  struct Case {
    std::filesystem::path program, tables;
    std::string exec, path;
  } cases[] = {
      {"/opt/tarabuk/tarabuk", "/home/jan/Tarabuk", "/opt/tarabuk/tarabuk", "/home/jan/Tarabuk/"},
      {"/opt/Môj program/tarabuk", "/home/jan/Moje dáta/", "\"/opt/Môj program/tarabuk\"", "/home/jan/Moje dáta/"},
      // Inside the quotes '"', '`', '$' and '\' get a backslash, which the
      // string escapes double; '%' doubles.
      {"/opt/\"a\" `b` $c 100%/t\\k", "/srv/100% \"d\"",
       "\"/opt/\\\\\"a\\\\\" \\\\`b\\\\` \\\\$c 100%%/t\\\\\\\\k\"", "/srv/100% \"d\"/"},
      {"/opt/tarabuk/tarabuk", "", "/opt/tarabuk/tarabuk", "/opt/tarabuk/"},  // no folder: the program's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.string());
    std::filesystem::remove(desk / "Tarabuk.desktop");
    CreateShortcut(folders, "Desktop", "Tarabuk.exe", c.program, "", "", 0, false, c.tables);
    const std::string text = ReadFileBytes(desk / "Tarabuk.desktop");
    EXPECT_NE(text.find("\nExec=" + c.exec + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=" + c.path + "\n"), std::string::npos) << text;
  }
  // What the start-up passes when it is given no program.
  EXPECT_TRUE(std::filesystem::equivalent(RunningProgramPath(), "/proc/self/exe"));
}

TEST_F(DesktopLauncher, NeverReplacedAndRemovedOnRequest) {
  const auto desk = dir / "Desk";
  std::filesystem::create_directories(desk);
  setDesktop(desk.string());
  const auto file = desk / "Tarabuk.desktop";

  create("/opt/a/tarabuk");
  const std::string first = ReadFileBytes(file);
  ASSERT_NE(first.find("Exec=/opt/a/tarabuk\n"), std::string::npos);
  // A different target would change the Exec line, so equal bytes prove the existing launcher was
  // left alone.
  create("/opt/b/tarabuk");
  EXPECT_EQ(ReadFileBytes(file), first);

  WriteFileBytes(file, "the user's own launcher");
  create("/opt/b/tarabuk");
  EXPECT_EQ(ReadFileBytes(file), "the user's own launcher");

  // Removal goes by the file's name, not its content: the text written above is no launcher of the
  // program's and is deleted all the same. Asking again when it is gone is no error.
  create("/opt/b/tarabuk", "", true);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NO_THROW(create("/opt/b/tarabuk", "", true));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A fresh account has neither folder: the applications folder is made, as
// desktops expect; a desktop is not, nor is the home folder taken for one.
TEST_F(DesktopLauncher, SaysWhatBecameOfTheLauncher) {
  const auto applications = folders.home / ".local" / "share" / "applications";
  struct Case {
    const char* name;
    const char* folderName;
    std::function<void()> arrange;
    ShortcutResult::Outcome outcome;
    std::filesystem::path path;
    bool fileAfter;
  } cases[] = {
      {"applications folder missing", "Programs", [] {}, ShortcutResult::kWritten, applications / "Tarabuk.desktop",
       true},
      {"launcher there", "Programs", [] {}, ShortcutResult::kKept, applications / "Tarabuk.desktop", true},
      {"applications folder is a file", "Programs",
       [&] {
         std::filesystem::remove_all(applications);
         WriteFileBytes(applications, "x");
       },
       ShortcutResult::kNotWritten, applications / "Tarabuk.desktop", false},
      {"no ~/Desktop", "Desktop", [] {}, ShortcutResult::kNoFolder, folders.home / "Desktop" / "Tarabuk.desktop",
       false},
      {"desktop is the home folder", "Desktop",
       [&] { WriteFileBytes(folders.configHome / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n"); },
       ShortcutResult::kNoFolder, folders.home / "Tarabuk.desktop", false},
      {"desktop of user-dirs.dirs", "Desktop",
       [&] {
         std::filesystem::create_directories(folders.home / "Plocha");
         WriteFileBytes(folders.configHome / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n");
       },
       ShortcutResult::kWritten, folders.home / "Plocha" / "Tarabuk.desktop", true},
      {"desktop of the registry missing", "Desktop", [&] { setDesktop((dir / "no such folder").string()); },
       ShortcutResult::kNoFolder, dir / "no such folder" / "Tarabuk.desktop", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const ShortcutResult r = CreateShortcut(folders, c.folderName, "Tarabuk.exe", "/opt/a/tarabuk", "", "", 0, false);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(static_cast<bool>(r.error), c.outcome == ShortcutResult::kNotWritten) << r.error.message();
    EXPECT_EQ(std::filesystem::is_regular_file(c.path), c.fileAfter);
  }
  EXPECT_FALSE(std::filesystem::exists(folders.home / "Desktop"));
  EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
}

}  // namespace
}  // namespace tarabuk
