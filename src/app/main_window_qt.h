#pragma once
// MainWindow, the main window: composes the folder tree, the two lists and
// the reading pane, and owns the menus, tool bars, the progress panel of the
// long commands, the two table cursors and the settings model for the whole
// run. The handlers keep the names the rest of the program calls them by;
// the work itself is done by the core.
#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_host.h"
#include "settings/settings_model.h"
#include "store/table_cursor.h"
#include "util/clock.h"
#include "platform/desktop_launcher.h"
#include "platform/registry_file.h"
#include "platform/remembered_folder.h"
#include "views/view_filters.h"

class QAction;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace tarabuk {

class ChooseFolderDialog;
class DiscussionListPane;
class FolderTreePane;
class ReadingPane;
class UnsortedListPane;
class SearchDialog;
class CursorTableModel;
class OutlookWork;
class ProgressPanelQt;
class SettingsDialog;
class StartupSequence;
class SplashForm;
class UserMessages;

// Where the window finds its files; main fills it, tests give temporary
// folders.
struct MainWindowPlaces {
  std::filesystem::path tableFolder;   // the tables and TreeView.trv
  std::filesystem::path settingsFile;  // Tarabuk.ini
  std::filesystem::path registryFile;  // Tarabuk.reg
  // Offered as the application folder at the first run.
  std::filesystem::path workingDirectory;
  // Where the desktop launcher goes (its registry file is registryFile).
  ShellFolders shellFolders;
};

// The window is the host of the core's commands: what they ask of it, it
// shows.
class MainWindow : public QMainWindow, public CommandHost {
  Q_OBJECT
 public:
  MainWindow(MainWindowPlaces places, UserMessages& messages, const Clock& clock = SystemClock(),
        SplashForm* splash = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The window's creation event: opens the post tables, with the splash form
  // repainted between the steps. Throws the engine's error when they can be
  // neither created nor opened.
  void openTables();

  // The first activation of the window runs the start-up sequence (once);
  // later activations do nothing.
  void activateFirstTime();
  bool started() const { return started_; }
  // How the program ends when the start-up sequence says so; the desktop
  // default closes the window, which leaves the event loop.
  std::function<void()> endProgramHandler;
  // Leaves the event loop once the window has closed; the desktop default
  // quits the application as soon as the loop runs.
  std::function<void()> quitEventLoop;

  // --- what the core's commands ask of the window ---
  void endProgram() override;
  void repaintSplash() override;
  void showFolderTree() override;
  void showQuestions() override;  // "Otázky"
  // Also the handler of a click on a tree node.
  void showChosenFolder() override;
  // An empty discussion view leaves the reading pane on the unsorted list,
  // which shows its first post selected.
  void showFirstViews() override;
  void showCurrentDiscussion() override;
  // "Nastavenie": the settings dialog, modal, then the tree rebuilt and the
  // selected node's view applied again.
  void openSettings() override;
  void checkOutlookRunning() override;

  // --- the handlers of the views ---
  // Chooses the first tree node with this text as a click on it does; false
  // when there is none (the test programs and the screenshot tool).
  bool chooseFolderNode(const QString& text);
  void toggleFavouritesMode();
  void showAllUnsorted();  // "Zobrazené sú všetky"
  void showUnsortedReplies();  // "Odpovede"
  void discussionListEntered();
  void unsortedListEntered();
  void discussionTitleClicked(const QString& title);
  void unsortedTitleClicked(const QString& title);

  // --- commands ---
  void importTextFiles();
  void importFromOutlook();
  void importMboxFiles();  // "Načítať z mbox súboru"
  void sortNewPosts();
  void attachNewPosts();
  void toggleFavourite();
  void searchDiscussions();  // "Hľadať" (F3)
  void searchUnsorted();     // "Hľadať" (F7)
  void moveDiscussion();    // "Presunúť do iného priečinka"
  void createDiscussion();  // "Vytvoriť diskusiu" from the current unsorted post
  void discussionMenuAboutToShow();
  SettingsDialog& settingsDialog();
  // The chooser of the settings' tab "Outlook", for a store folder that was
  // never set; whether one was stored.
  bool chooseStoreFolder();
  void replyToConference();  // reply to the conference
  void replyToSender();  // reply to the sender

  // Runs a handler the way the platform's default error handling does: an
  // error ends the command and its text is shown.
  void guarded(const std::function<void()>& handler);

  // Shows or hides the Outlook commands ("Načítať z Outlooku", its button).
  void showOutlookCommands(bool shown);

  // The files of "Načítať z txt súboru"; nothing when the user cancels. The
  // desktop default is the open dialog.
  std::function<std::vector<std::filesystem::path>()> chooseTextFiles;

  // The files of "Načítať z mbox súboru"; nothing when the user cancels. The
  // desktop default is the open dialog.
  std::function<std::vector<std::filesystem::path>()> chooseMboxFiles;

  // How a reply link is opened; the desktop default hands it to the system.
  std::function<void(const std::string& link)> openLink;

  // --- for the program's parts and the form tests ---
  TableCursor& sortedTable() { return sorted_; }
  TableCursor& unsortedTable() { return unsorted_; }
  SettingsModel& settings() { return settings_; }
  OutlookWork& outlook() { return *outlook_; }
  UserMessages& messages() { return messages_; }
  ProgressPanelQt& progressPanel() { return *progress_; }
  const Clock& clock() const { return clock_; }
  SplashForm* splash() const { return splash_; }
  // The choose-folder dialog, made at its first use and kept for the run.
  ChooseFolderDialog& folderDialog();
  // The search dialog, made at its first use and kept for the run.
  SearchDialog& searchDialog();
  const MainWindowPlaces& places() const { return places_; }

  bool favouritesMode() const { return favouritesMode_; }
  enum class PaneBinding { Sorted, Unsorted };
  PaneBinding paneBinding() const { return binding_; }

  // The panes the window is made of.
  FolderTreePane& folderTreePane() const { return *folderTree_; }
  DiscussionListPane& discussionPane() const { return *discussionPane_; }
  UnsortedListPane& unsortedPane() const { return *unsortedPane_; }
  ReadingPane& readingPane() const { return *readingPane_; }
  // Between the two lists.
  QSplitter* listSplitter() const { return listSplitter_; }
  QToolBar* mainToolBar() const { return toolBar_; }

  // Actions by their handler's name ("importFromOutlook", "sortNewPosts",
  // "replyToConference", ...); the menu items as a user sees them.
  QAction* action(const QString& handler) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // True while a long command runs; a close request then waits for its end.
  bool commandRunning() const { return commandDepth_ > 0; }
  void showAbout();
  void closeTablesOnExit();
  // The open dialogs of the imports, as the desktop shows them.
  std::vector<std::filesystem::path> showTextFileDialog();
  std::vector<std::filesystem::path> showMboxFileDialog();
  void buildWindow();
  void buildActions();
  void buildMenus();
  QWidget* buildRightPart();
  void connectPanes();
  void buildContextMenus();
  void connectMenusAndKeys();
  // The engine's notices (a damaged text, tables only for reading) are shown
  // as warnings once the handler that met them has returned.
  void watchTableNotices();
  void showTableNotices();
  std::vector<std::string> tableNotices_;

  // A long command: the lists and the pane are not redrawn while it runs,
  // and the views are told once at its end.
  void longCommand(const std::function<void()>& command);
  void applyUnsortedView(UnsortedView view, bool reload);
  void bindPane(PaneBinding binding);
  TableCursor& boundTable() { return binding_ == PaneBinding::Sorted ? sorted_ : unsorted_; }
  void boundTableChanged();
  // The counts beside the lists and their context menus, after rows came or
  // went without a new view.
  void listsChanged();
  void discussionRowsChanged();
  void unsortedRowsChanged();
  // Every change of a cursor: the pane follows the bound one, and the count
  // and menu of a list follow its rows.
  void cursorChanged(PaneBinding list, CursorChange change);
  // The search that the search dialog's OK runs.
  void runSearch(SearchDialog& dialog);

  MainWindowPlaces places_;
  UserMessages& messages_;
  const Clock& clock_;
  SplashForm* splash_;
  RegistryFile registry_;
  std::unique_ptr<OutlookWork> outlook_;
  std::unique_ptr<StartupSequence> startup_;
  SettingsModel settings_;
  std::unique_ptr<SettingsDialog> settingsDialog_;
  TableCursor sorted_;    // zaradene
  TableCursor unsorted_;  // nezaradene

  // The window's own copy of the user's folders: without a tree file it
  // shows what it had.
  FolderTree userFolders_;
  bool favouritesMode_ = false;
  bool started_ = false;
  // Where the open dialogs of the imports open: where files were last
  // chosen, in this run or an earlier one.
  RememberedFolder importFolder_{registry_, ImportFolderValueName()};
  int commandDepth_ = 0;
  bool closeAfterCommand_ = false;
  bool closed_ = false;
  PaneBinding binding_ = PaneBinding::Sorted;
  int sortedObserver_ = 0;
  int unsortedObserver_ = 0;

  QToolBar* toolBar_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* workingArea_ = nullptr;
  ProgressPanelQt* progress_ = nullptr;
  FolderTreePane* folderTree_ = nullptr;
  QSplitter* leftSplitter_ = nullptr;
  QSplitter* listSplitter_ = nullptr;
  QSplitter* paneSplitter_ = nullptr;
  DiscussionListPane* discussionPane_ = nullptr;
  UnsortedListPane* unsortedPane_ = nullptr;
  CursorTableModel* discussionModel_ = nullptr;
  CursorTableModel* unsortedModel_ = nullptr;
  ReadingPane* readingPane_ = nullptr;
  QMenu* discussionContextMenu_ = nullptr;
  QMenu* unsortedContextMenu_ = nullptr;
  ChooseFolderDialog* folderDialog_ = nullptr;
  SearchDialog* searchDialog_ = nullptr;
  // The last search found nothing and put a view back.
  bool nothingFound_ = false;
};

}  // namespace tarabuk
