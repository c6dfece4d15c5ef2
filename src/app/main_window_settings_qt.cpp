// The main window's side of the settings dialog.
#include "app/main_window_qt.h"
#include "dialogs/outlook_page_qt.h"
#include "dialogs/settings_dialog_qt.h"

namespace tarabuk {

SettingsDialog& MainWindow::settingsDialog() {
  if (!settingsDialog_) {
    settingsDialog_ = std::make_unique<SettingsDialog>(settings_, *outlook_, registry_, messages_, this);
    settingsDialog_->setDiscussionTable(sorted_);
  }
  return *settingsDialog_;
}

bool MainWindow::chooseStoreFolder() { return settingsDialog().outlookPage()->chooseStoreFolder(); }

void MainWindow::openSettings() {
  settingsDialog().exec();
  showFolderTree();
  showChosenFolder();
}

}  // namespace tarabuk
