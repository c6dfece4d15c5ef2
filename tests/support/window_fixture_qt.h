#pragma once
// The main window of the form tests on a temporary folder, with recorded
// message boxes, a fixed clock and what it asked of the desktop.
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/discussion_list_pane_qt.h"
#include "app/folder_tree_pane_qt.h"
#include "app/main_window_qt.h"
#include "app/reading_pane_qt.h"
#include "app/unsorted_list_pane_qt.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/clock.h"

namespace tarabuk {
class CursorTableView;
}

namespace tarabuk::test {

// A test class derives from it beside QObject and calls setUpWindowTest from
// its init slot and tearDownWindowTest from its cleanup slot.
class WindowFixture {
 protected:
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<RecordingMessages> messages;
  std::unique_ptr<FixedClock> clock;
  std::unique_ptr<MainWindow> window;
  std::vector<std::string> links;  // the reply links the window opened
  bool ended = false;              // the window ended the program
  int quits = 0;                   // the window left the event loop

  // A fresh folder, message boxes (these, or recording ones) and a clock at
  // today; dates in the short format d.M.yyyy.
  void setUpWindowTest(const LocalDateTime& today, std::unique_ptr<RecordingMessages> boxes = nullptr);
  void tearDownWindowTest();

  // Every file of the window in the folder, the program's folder too.
  MainWindowPlaces places() const;
  // The window made on its places, the desktop's side recorded; nothing
  // opened yet.
  MainWindow& makeWindow(const MainWindowPlaces& where);
  MainWindow& makeWindow() { return makeWindow(places()); }
  // Its tables opened, shown at 1280 by 800 and its first activation run.
  void showWindow();
  MainWindow& openWindow(const MainWindowPlaces& where);
  MainWindow& openWindow() { return openWindow(places()); }

  // Chooses the tree node with this text as a click does; fails the test
  // when there is none.
  void chooseNode(const QString& text);
  // The texts of a column of a list, top to bottom.
  static QStringList listed(CursorTableView* list, int column = 0);
};

}  // namespace tarabuk::test
