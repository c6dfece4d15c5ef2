// The table engine's notices in the window: a notice can come in the middle
// of a read (a list drawing a damaged text), where no box may open, so each
// waits for the event loop.
#include <QTimer>

#include "app/main_window_qt.h"
#include "platform/user_messages.h"

namespace tarabuk {

void MainWindow::watchTableNotices() {
  for (TableCursor* cursor : {&sorted_, &unsorted_})
    cursor->setNoticeHandler([this](const std::string& text) {
      if (tableNotices_.empty()) QTimer::singleShot(0, this, &MainWindow::showTableNotices);
      tableNotices_.push_back(text);
    });
}

void MainWindow::showTableNotices() {
  const auto notices = std::move(tableNotices_);
  tableNotices_.clear();
  for (const auto& text : notices) messages_.warning(text);
}

}  // namespace tarabuk
