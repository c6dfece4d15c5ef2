// "Načítať z mbox súboru": the open dialog and the handler of the window.
#include <QStringList>

#include "app/main_window_qt.h"
#include "app/progress_panel_qt.h"
#include "import/mbox_import.h"
#include "import/outlook_work.h"
#include "platform/open_files_dialog_qt.h"

namespace tarabuk {

std::vector<std::filesystem::path> MainWindow::showMboxFileDialog() {
  // A mail program's folder has no extension ("Inbox"), hence all files
  // too; programs that keep a file per message keep a folder of them.
  return ChooseFilesToOpen(this, QStringLiteral("Načítať mbox súbor"),
                           {QStringLiteral("mbox súbory a správy (*.mbox *.mbx *.txt *.gz *.eml mbox)"),
                            QStringLiteral("Všetky súbory (*)")},
                           importFolder_, QStringLiteral("Načítať celý priečinok"));
}

void MainWindow::importMboxFiles() {
  guarded([this] {
    settings_.reload();
    const auto files = chooseMboxFiles ? chooseMboxFiles() : showMboxFileDialog();
    if (files.empty()) return;
    longCommand([&] {
      MboxImport import(unsorted_, settings_, messages_, *progress_, clock_);
      import.host = this;
      import.run(files);
    });
  });
}

}  // namespace tarabuk
