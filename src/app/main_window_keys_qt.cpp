// How the window answers keys, focus and menus beyond their commands: the
// hints of the context menus in the status bar, the reply items of the
// menus and the focus order of the working area.
#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTreeWidget>

#include "app/discussion_list_pane_qt.h"
#include "app/folder_tree_pane_qt.h"
#include "app/main_window_qt.h"
#include "app/reading_pane_qt.h"
#include "app/unsorted_list_pane_qt.h"
#include "views/cursor_table_model_qt.h"
#include "views/discussion_contents_pane_qt.h"

namespace tarabuk {

void MainWindow::connectMenusAndKeys() {
  // A context menu is a window of its own, and the hint of its item stops
  // there; the status bar is told here instead, and emptied when it closes.
  for (QMenu* menu : {discussionContextMenu_, unsortedContextMenu_}) {
    connect(menu, &QMenu::hovered, this, [this](QAction* item) { statusBar()->showMessage(item->statusTip()); });
    connect(menu, &QMenu::aboutToHide, statusBar(), &QStatusBar::clearMessage);
  }

  // The reply items of the main menus and of the unsorted list's menu answer
  // the record the reading pane shows. F10 and F11 belong to the menu of the
  // list with the focus; the main menus' keys stay only shown.
  for (const char* name : {"discussionsMenuReplyConference", "postsMenuReplyConference", "unsortedReplyToConference"})
    connect(action(QString::fromLatin1(name)), &QAction::triggered, this,
            [this] { guarded([this] { replyToConference(); }); });
  for (const char* name : {"discussionsMenuReplySender", "postsMenuReplySender", "unsortedReplyToSender"})
    connect(action(QString::fromLatin1(name)), &QAction::triggered, this,
            [this] { guarded([this] { replyToSender(); }); });

  // Tab walks the working area as it reads: the tree, the discussion list,
  // the unsorted list, the text, the list of its posts.
  setTabOrder(folderTree_->tree(), discussionPane_->list());
  setTabOrder(discussionPane_->list(), unsortedPane_->list());
  setTabOrder(unsortedPane_->list(), readingPane_->messageText());
  setTabOrder(readingPane_->messageText(), readingPane_->contentsPane()->list());
}

}  // namespace tarabuk
