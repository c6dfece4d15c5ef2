// The views of the two lists, the reading pane and its post header.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/about_box_qt.h"
#include "app/main_window_qt.h"
#include "settings/folder_tree.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/qt_text_qt.h"
#include "util/text.h"
#include "views/cursor_table_model_qt.h"
#include "views/discussion_contents.h"
#include "views/discussion_contents_pane_qt.h"
#include "views/discussion_views.h"
#include "views/reply_links.h"
#include "views/view_filters.h"

namespace tarabuk {
namespace {

QString countText(int count) { return toQString("(" + IntToText(count) + ")"); }

// CR, LF and CR LF each break the line.
QString paneText(const std::string& cp1250) {
  QString text = toQString(cp1250);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

void addNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const FolderNode& node) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, toQString(node.text()));
  for (const auto& child : node.children()) addNodes(item, tree, *child);
}

}  // namespace

std::optional<std::string> MainWindow::selectedNodeText() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->isSelected()) return std::nullopt;
  return fromQString(item->text(0));
}

void MainWindow::loadFolderTree() {
  const FolderTree shown = RebuildMainWindowTree(userFolders_, places_.tableFolder);
  tree_->clear();
  for (const auto& root : shown.roots()) addNodes(nullptr, tree_, *root);
  if (QTreeWidgetItem* all = tree_->topLevelItem(0)) {
    tree_->setCurrentItem(all);
    all->setSelected(true);
    all->setExpanded(true);
  }
}

void MainWindow::folderNodeChosen() {
  DiscussionViewContext context;
  context.favouritesMode = favouritesMode_;
  context.ownName = settings_.ownName;
  context.ownAddress = settings_.ownAddress;
  const int count = ApplyDiscussionView(sorted_, selectedNodeText(), context, clock_);
  discussionCount_->setText(countText(count));
  attachDiscussionMenu(count > 0);
  discussionListEntered();
}

void MainWindow::firstDiscussionView() {
  folderNodeChosen();
  if (sorted_.recordCount() == 0 && ListShowsCurrent(unsorted_)) unsortedListEntered();
}

bool MainWindow::chooseFolderNode(const QString& text) {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
    if ((*it)->text(0) != text) continue;
    tree_->setCurrentItem(*it);
    (*it)->setSelected(true);
    folderNodeChosen();
    return true;
  }
  return false;
}

void MainWindow::listsChanged() {
  discussionRowsChanged();
  unsortedRowsChanged();
}

void MainWindow::discussionRowsChanged() {
  const int discussions = sorted_.recordCount();
  discussionCount_->setText(countText(discussions));
  attachDiscussionMenu(discussions > 0);
}

void MainWindow::unsortedRowsChanged() {
  const int unsorted = unsorted_.recordCount();
  unsortedCount_->setText(countText(unsorted));
  attachUnsortedMenu(unsorted > 0);
}

void MainWindow::cursorChanged(PaneBinding list, CursorChange change) {
  if (binding_ == list) boundTableChanged();
  if (change == CursorChange::RowChanged || change == CursorChange::Current) return;
  if (list == PaneBinding::Sorted)
    discussionRowsChanged();
  else
    unsortedRowsChanged();
}

void MainWindow::toggleFavouritesMode() {
  favouritesMode_ = !favouritesMode_;
  banner_->setVisible(favouritesMode_);
  folderNodeChosen();
}

void MainWindow::applyUnsortedView(UnsortedView view, bool reload) {
  if (reload) settings_.reload();
  ApplyUnsortedView(unsorted_, view);
  unsortedListEntered();
  const int count = unsorted_.recordCount();
  unsortedCount_->setText(countText(count));
  attachUnsortedMenu(count > 0);
}

void MainWindow::showAllUnsorted() {
  radioAll_->setChecked(true);
  applyUnsortedView(UnsortedView::All, false);
}

void MainWindow::showUnsortedQuestions() {
  radioQuestions_->setChecked(true);
  applyUnsortedView(UnsortedView::Questions, true);
}

void MainWindow::showUnsortedReplies() {
  radioReplies_->setChecked(true);
  applyUnsortedView(UnsortedView::Replies, true);
}

void MainWindow::discussionListEntered() { bindPane(PaneBinding::Sorted); }
void MainWindow::unsortedListEntered() { bindPane(PaneBinding::Unsorted); }

void MainWindow::bindPane(PaneBinding binding) {
  binding_ = binding;
  boundTableChanged();
}

// What the pane's bound fields draw, after every change of the bound
// table's cursor: the message text, and the header through the e-mail line.
void MainWindow::boundTableChanged() {
  TableCursor& table = boundTable();
  if (!ListShowsCurrent(table)) {
    postHeader_->hide();
    memo_->clear();
    shownText_.reset();
    contents_->clear();
    sender_->clear();
    address_->clear();
    return;
  }
  // Entering the list again (a click on its row, Ctrl pressed in it) keeps
  // the place the user has read to.
  ShownText shown{binding_, table.recNo(), table.fieldText("SPRAVA")};
  if (shown != shownText_) {
    memo_->setPlainText(paneText(shown.text));
    showContents(table, shown.text);
    shownText_ = std::move(shown);
  }
  sender_->setText(toQString(table.fieldText("OD")));
  address_->setText(toQString(table.fieldText("REPLY_TO")));
  refreshPostHeader();
}

// An unsorted post is a post alone: its one entry keeps the pane's place
// while the user moves between the lists.
void MainWindow::showContents(TableCursor& table, const std::string& text) {
  const auto date = table.fieldDate("DATUM");
  std::vector<ContentsEntry> entries =
      DiscussionContents(text, {table.fieldText("OD"), table.fieldText("REPLY_TO"), date});
  if (binding_ == PaneBinding::Sorted) DateReplies(entries, unsorted_, table.fieldText("VEC"), date);
  contents_->setEntries(std::move(entries));
}

void MainWindow::refreshPostHeader() {
  TableCursor& table = boundTable();
  if (!ListShowsCurrent(table)) return;
  const bool sorted = binding_ == PaneBinding::Sorted;
  ageCaption_->setText(sorted ? QStringLiteral("Diskusia je stará:") : QStringLiteral("Príspevok je starý:"));
  const auto date = table.fieldDate("DATUM");
  date_->setText(date ? toQString(ShortDateFormat().format(*date)) : QString());
  subject_->setText(toQString(table.fieldText("VEC")));
  favourite_->setVisible(sorted && table.fieldBool("OBLUBENE"));
  age_->setText(toQString(AgeText(DaysSince(date, clock_))));
  postHeader_->show();
}

void MainWindow::discussionTitleClicked(const QString& title) {
  const std::string index = IndexForColumnTitle(ListKind::Discussions, fromQString(title));
  if (!index.empty()) sorted_.setIndexName(index);
}

void MainWindow::unsortedTitleClicked(const QString& title) {
  const std::string index = IndexForColumnTitle(ListKind::Unsorted, fromQString(title));
  if (!index.empty()) unsorted_.setIndexName(index);
}

void MainWindow::listSplitterMoved() { unsortedHeader_->setFixedWidth(unsortedList_->width()); }

void MainWindow::showAbout() {
  AboutBox about(this);
  about.exec();
}

// Both replies answer the row the pane shows; with none, a beep.
void MainWindow::replyToConference() {
  if (!ListShowsCurrent(boundTable())) {
    QApplication::beep();
    return;
  }
  settings_.reload();
  openLink(ConferenceReplyLink(settings_.conferenceAddress, boundTable().fieldText("VEC")));
}

void MainWindow::replyToSender() {
  TableCursor& table = boundTable();
  if (!ListShowsCurrent(table)) {
    QApplication::beep();
    return;
  }
  openLink(SenderReplyLink(table.fieldText("REPLY_TO"), table.fieldText("VEC")));
}

}  // namespace tarabuk
