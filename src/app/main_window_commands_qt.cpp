// The commands of the main window that run the core's long operations: the
// two imports, the sorting run and the discussion commands.
#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QTimer>

#include "app/main_window_qt.h"
#include "app/progress_panel_qt.h"
#include "app/splash_form_qt.h"
#include "discussions/discussion_ops.h"
#include "discussions/sorting_run.h"
#include "import/outlook_import.h"
#include "import/outlook_work.h"
#include "import/text_import.h"
#include "platform/open_files_dialog_qt.h"
#include "util/qt_text_qt.h"
#include "views/view_filters.h"
#include "store/post_tables.h"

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
const QString kFavouriteOff = QStringLiteral("Odstrániť z obľúbených");

}  // namespace

void MainWindow::endProgram() {
  if (endProgramHandler) endProgramHandler();
}

void MainWindow::repaintSplash() {
  if (splash_) splash_->bringToFront();
}

void MainWindow::showCurrentDiscussion() { discussionListEntered(); }

void MainWindow::checkOutlookRunning() { outlook_->runningCheck(settings_); }

void MainWindow::longCommand(const std::function<void()>& command) {
  ++commandDepth_;
  guarded([&] {
    QuietCursors quiet(sorted_, unsorted_);
    command();
  });
  --commandDepth_;
  if (commandDepth_ == 0 && closeAfterCommand_) {
    closeAfterCommand_ = false;
    // From the event loop, once the handler that ran the command is left.
    QTimer::singleShot(0, this, [this] { close(); });
  }
}

std::vector<std::filesystem::path> MainWindow::showTextFileDialog() {
  return ChooseFilesToOpen(this, QStringLiteral("Načítať txt súbor"), {QStringLiteral("txt súbory (*.txt)")},
                           importFolder_);
}

void MainWindow::importTextFiles() {
  guarded([this] {
    settings_.reload();
    const auto files = chooseTextFiles ? chooseTextFiles() : showTextFileDialog();
    if (files.empty()) return;
    longCommand([&] {
      TextImport import(unsorted_, settings_, messages_, *progress_, clock_);
      import.host = this;
      import.run(files);
    });
  });
}

void MainWindow::importFromOutlook() {
  longCommand([this] {
    OutlookImport import(unsorted_, settings_, *outlook_, messages_, *progress_, clock_);
    import.host = this;
    import.run();
  });
}

void MainWindow::sortNewPosts() {
  longCommand([this] {
    SortingRun run(sorted_, unsorted_, settings_, messages_, *progress_, clock_);
    run.host = this;
    run.run();
  });
}

// The discussion commands answer the row the discussion list shows; with
// none (the last favourite unmarked in favourites mode), they do nothing.
void MainWindow::attachNewPosts() {
  if (!ListShowsCurrent(sorted_)) return;
  longCommand([this] {
    if (splash_) splash_->showNotice(QStringLiteral("Hľadajú sa nové príspevky k diskusii.."));
    AttachNewPosts(sorted_, unsorted_, settings_, messages_, this);
  });
}

void MainWindow::toggleFavourite() {
  if (ListShowsCurrent(sorted_)) ToggleFavourite(sorted_);
}

// "Vytvoriť diskusiu" follows the unsorted list's rows as they change.
void MainWindow::discussionMenuAboutToShow() {
  QAction* favourite = action("toggleFavourite");
  favourite->setText(favouritesMode_ ? kFavouriteOff : kFavouriteOn);
  if (ListShowsCurrent(sorted_))
    favourite->setText(sorted_.fieldBool(post_field::kFavourite) ? kFavouriteOff : kFavouriteOn);
}

}  // namespace tarabuk
