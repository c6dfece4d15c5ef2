// "Načítať z mbox súboru": the open dialog and the handler of the window.
#include <QStringList>

#include "app/main_window_qt.h"
#include "app/progress_panel_qt.h"
#include "import/mbox_import.h"
#include "import/outlook_work.h"
#include "platform/open_files_dialog_qt.h"

namespace tarabuk {

std::vector<std::filesystem::path> MainWindow::showMboxFileDialog() {
  // A mail program's folder has no extension ("Inbox"), hence all files too.
  return ChooseFilesToOpen(this, QStringLiteral("Načítať mbox súbor"),
                           {QStringLiteral("mbox súbory (*.mbox *.mbx *.txt *.gz mbox)"),
                            QStringLiteral("Všetky súbory (*)")},
                           importFolder_);
}

void MainWindow::importMboxFiles() {
  guarded([this] {
    settings_.reload();
    const auto files = chooseMboxFiles ? chooseMboxFiles() : showMboxFileDialog();
    if (files.empty()) return;
    longCommand([&] {
      MboxImport import(unsorted_, settings_, messages_, *progress_, clock_);
      import.atEnd = [this] {
        outlook_->runningCheck(settings_);
        showUnsortedQuestions();
      };
      import.run(files);
    });
  });
}

}  // namespace tarabuk
