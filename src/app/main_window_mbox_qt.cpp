// "Načítať z mbox súboru": the open dialog and the handler of the window.
#include <QFileDialog>
#include <QStringList>

#include "app/main_window_qt.h"
#include "app/progress_panel_qt.h"
#include "import/mbox_import.h"
#include "import/outlook_work.h"

namespace tarabuk {

std::vector<std::filesystem::path> MainWindow::showMboxFileDialog() {
  QFileDialog dialog(this, QStringLiteral("Načítať mbox súbor"));
  // A mail program's folder has no extension ("Inbox"), hence all files too.
  dialog.setNameFilters({QStringLiteral("mbox súbory (*.mbox *.mbx *.txt *.gz mbox)"),
                         QStringLiteral("Všetky súbory (*)")});
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  std::vector<std::filesystem::path> files;
  if (dialog.exec() != QDialog::Accepted) return files;
  for (const QString& f : dialog.selectedFiles()) files.emplace_back(f.toStdString());
  return files;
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
