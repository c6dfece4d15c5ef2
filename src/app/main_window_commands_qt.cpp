// The commands of the main window that run the core's long operations: the
// two imports, the sorting run and the discussion commands.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QStringList>

#include "app/main_window_qt.h"
#include "app/progress_panel_qt.h"
#include "app/splash_form_qt.h"
#include "discussions/discussion_ops.h"
#include "discussions/sorting_run.h"
#include "import/outlook_import.h"
#include "import/outlook_work.h"
#include "import/text_import.h"
#include "util/qt_text_qt.h"

namespace tarabuk {
namespace {

// The cursors tell their observers nothing while a command runs, and once,
// with a reset, when it ends, even when it ends with an error.
class QuietCursors {
 public:
  QuietCursors(TableCursor& a, TableCursor& b) : a_(a), b_(b) {
    a_.disableControls();
    b_.disableControls();
  }
  ~QuietCursors() {
    a_.enableControls();
    b_.enableControls();
  }
  QuietCursors(const QuietCursors&) = delete;
  QuietCursors& operator=(const QuietCursors&) = delete;

 private:
  TableCursor& a_;
  TableCursor& b_;
};

const QString kFavouriteOn = QStringLiteral("Zaradiť do obľúbených");
const QString kFavouriteOff = QStringLiteral("Odstrániť s obľúbených");

}  // namespace

void TMain::longCommand(const std::function<void()>& command) {
  guarded([&] {
    QuietCursors quiet(sorted_, unsorted_);
    command();
  });
}

std::vector<std::filesystem::path> TMain::showTextFileDialog() {
  QFileDialog dialog(this, QStringLiteral("Načítať txt súbor"));
  dialog.setNameFilter(QStringLiteral("txt súbory (*.txt)"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  std::vector<std::filesystem::path> files;
  if (dialog.exec() != QDialog::Accepted) return files;
  for (const QString& f : dialog.selectedFiles()) files.emplace_back(f.toStdString());
  return files;
}

void TMain::Nataztxtsboru1Click() {
  guarded([this] {
    settings_.reload();
    const auto files = chooseTextFiles ? chooseTextFiles() : showTextFileDialog();
    if (files.empty()) return;
    longCommand([&] {
      TextImport import(unsorted_, settings_, messages_, *progress_, clock_);
      import.atEnd = [this] {
        outlook_->runningCheck(settings_);
        RadioButton2Click();
      };
      import.run(files);
    });
  });
}

void TMain::NacitajZOutlooku() {
  longCommand([this] {
    OutlookImport import(unsorted_, settings_, *outlook_, messages_, *progress_, clock_);
    import.questionsView = [this] { RadioButton2Click(); };
    import.run();
  });
}

void TMain::Zaradi1Click() {
  longCommand([this] {
    SortingRun run(sorted_, unsorted_, settings_, messages_, *progress_, clock_);
    run.questionsView = [this] { RadioButton2Click(); };
    run.discussionView = [this] { TreeView1Click(); };
    run.outlookRunningCheck = [this] { outlook_->runningCheck(settings_); };
    run.run();
  });
}

void TMain::Priradinovprspevky1Click() {
  longCommand([this] {
    const auto busy = [this] {
      if (splash_) splash_->bringToFront();
    };
    if (splash_) splash_->showNotice(QStringLiteral("Hľadajú sa nové príspevky k diskusii.."));
    AttachHooks hooks;
    hooks.busy = busy;
    hooks.questionsView = [this] { RadioButton2Click(); };
    hooks.showDiscussion = [this] { DBGrid1Enter(); };
    AttachNewPosts(sorted_, unsorted_, settings_, messages_, hooks);
  });
}

void TMain::Zaradidoobbench1Click() { ToggleFavourite(sorted_); }

void TMain::PopupMenu1Popup() {
  const bool unsortedRows = unsorted_.isOpen() && unsorted_.recordCount() > 0;
  const QList<QAction*> items = popup2_->actions();
  // The separator above "Vytvoriť diskusiu" and the item itself.
  for (int i = 2; i < items.size(); ++i) items[i]->setVisible(unsortedRows);
  QAction* favourite = action("Zaradidoobbench1Click");
  favourite->setText(favouritesMode_ ? kFavouriteOff : kFavouriteOn);
  if (sorted_.isOpen() && sorted_.recordCount() > 0 && sorted_.hasCurrent())
    favourite->setText(sorted_.fieldBool("OBLUBENE") ? kFavouriteOff : kFavouriteOn);
}

}  // namespace tarabuk
