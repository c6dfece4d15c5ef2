#pragma once
// CommandHost, what the core's commands and the start-up sequence ask of the
// window they run in, each named after what the user sees happen.
namespace tarabuk {

// The main window implements it; the command line and the tests pass their
// own. A command given none shows nothing and sets the questions view's
// filter itself where a host would show that view.
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  // The program ends: the main window closes.
  virtual void endProgram() = 0;
  // The splash form to the front, painted at once, while a long step keeps
  // the event loop away.
  virtual void repaintSplash() = 0;
  // The discussion-folder tree loaded again, its node "Diskusie" selected.
  virtual void showFolderTree() = 0;
  // The questions view of the unsorted list: its filter set (the commands
  // go on working on it), its button "Otázky" selected.
  virtual void showQuestions() = 0;
  // The discussion list on the view of the node selected in the tree.
  virtual void showChosenFolder() = 0;
  // As showChosenFolder; with no discussion in it, the reading pane on the
  // unsorted list's post (the start of the program).
  virtual void showFirstViews() = 0;
  // The reading pane on the current discussion, read again.
  virtual void showCurrentDiscussion() = 0;
  // The settings dialog, modal, and what it changed shown (a command that
  // lacks a setting opens it).
  virtual void openSettings() = 0;
  // The Outlook-running check on the settings in use.
  virtual void checkOutlookRunning() = 0;
};

}  // namespace tarabuk
