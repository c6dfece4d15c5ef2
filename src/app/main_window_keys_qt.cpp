// How the window answers keys, focus and menus beyond their commands: the
// hints of the context menus in the status bar, the reply items of the
// menus, the focus order of the working area and the reading pane's keys.
#include <QAction>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QTreeWidget>

#include "app/main_window_qt.h"
#include "views/cursor_table_model_qt.h"
#include "views/discussion_contents_pane_qt.h"

namespace tarabuk {
namespace {

// Ctrl+Home and Ctrl+End go to the start and the end of the text, as in
// every reader; a read-only text box takes neither by itself.
class ReadingPaneKeys : public QObject {
 public:
  explicit ReadingPaneKeys(QPlainTextEdit* text) : QObject(text), text_(text) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != text_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::ControlModifier) return false;
    if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) return false;
    const bool toStart = key->key() == Qt::Key_Home;
    text_->moveCursor(toStart ? QTextCursor::Start : QTextCursor::End);
    QScrollBar* bar = text_->verticalScrollBar();
    bar->setValue(toStart ? bar->minimum() : bar->maximum());
    return true;
  }

 private:
  QPlainTextEdit* text_;
};

// Remembers whether the node under a press was selected before it, which
// the click that follows cannot tell any more.
class TreePress : public QObject {
 public:
  explicit TreePress(QTreeWidget* tree) : QObject(tree), tree_(tree) {}
  QTreeWidgetItem* pressedSelected() const { return pressedSelected_; }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      QTreeWidgetItem* item = tree_->itemAt(mouse->position().toPoint());
      pressedSelected_ = item && item == tree_->currentItem() && item->isSelected() ? item : nullptr;
    }
    return false;
  }

 private:
  QTreeWidget* tree_;
  QTreeWidgetItem* pressedSelected_ = nullptr;
};

}  // namespace

void MainWindow::watchTreeClicks() {
  auto* press = new TreePress(tree_);
  tree_->viewport()->installEventFilter(press);
  // Choosing a node unfolds it; a click on the chosen node folds or unfolds
  // it, as the tree's hint says. A double click does no more than its first
  // click.
  tree_->setExpandsOnDoubleClick(false);
  connect(tree_, &QTreeWidget::itemClicked, this, [press](QTreeWidgetItem* item, int) {
    if (item == press->pressedSelected())
      item->setExpanded(!item->isExpanded());
    else
      item->setExpanded(true);
  });
}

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
  setTabOrder(tree_, discussionList_);
  setTabOrder(discussionList_, unsortedList_);
  setTabOrder(unsortedList_, memo_);
  setTabOrder(memo_, contents_->list());
  memo_->installEventFilter(new ReadingPaneKeys(memo_));
  watchTreeClicks();
}

}  // namespace tarabuk
