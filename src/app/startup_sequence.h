#pragma once
// What happens once, at the first activation of the main window: the
// first-run questions with the desktop shortcut, the schema upgrade of the
// post tables, the migration of an old settings file from the application
// folder, applying the work-with-Outlook option, and the first views. The
// logic lives here; the window only does what CommandHost asks of it.
#include <filesystem>
#include <string>

#include "platform/command_host.h"
#include "platform/desktop_launcher.h"

namespace tarabuk {

class OutlookWork;
class ProgressPanel;
class SettingsModel;
class TableCursor;
class UserMessages;

// Where the sequence finds things; main fills it, tests give temporary folders.
struct StartupPlaces {
  // The executable's folder, where the post tables are opened: the
  // application folder the first run offers, and the folder the desktop
  // shortcut starts the program in.
  std::filesystem::path tableFolder;
  // The folder the program was started from; the first run does not offer
  // it, as it need not hold the program.
  std::filesystem::path workingDirectory;
  // Where the desktop shortcut goes.
  ShellFolders shellFolders;
  // The executable the desktop shortcut starts; empty: the running program.
  std::filesystem::path program = {};
};

// The schema version that the post tables have now, as the settings file
// holds it.
inline constexpr const char* kSchemaVersion = "4";

class StartupSequence {
 public:
  // The tables must be open (the window's creation opened them); the model
  // should know the Outlook side (setOutlookStore), as everywhere else.
  StartupSequence(SettingsModel& settings, OutlookWork& outlook, TableCursor& sorted,
                  TableCursor& unsorted, UserMessages& messages, ProgressPanel& progress,
                  CommandHost& host, StartupPlaces places);

  // activateFirstTime: runs the sequence at the first call; every later call does
  // nothing, also one that comes while the sequence still waits in one of its
  // message boxes.
  //
  // A settings file that cannot be written ends the program after an error
  // box: running on with settings that are not kept would ask the first-run
  // questions again at every start, or migrate the old file again over newer
  // rules. A damaged tree file is kept as a copy and named in a warning box,
  // and the sequence goes on with the folders read from it. Other errors
  // (the table engine, a tree file that cannot be read) are thrown to the
  // caller, as from any handler.
  void runOnFirstActivation();

  // The sequence has run to its end.
  bool done() const { return done_; }

 private:
  // False when the program is to end.
  bool run();
  // The application folder confirmed, or false when the user declined it.
  bool firstRun(std::string& folder);
  // The launcher in the applications folder and on the desktop, and a box
  // that says where they are, or why one is not.
  void createLaunchers();
  void upgradeSchema();
  void migrateOldSettings(const std::string& folder);

  SettingsModel& settings_;
  OutlookWork& outlook_;
  TableCursor& sorted_;
  TableCursor& unsorted_;
  UserMessages& messages_;
  ProgressPanel& progress_;
  CommandHost& host_;
  StartupPlaces places_;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace tarabuk
