// The views of the two lists, the reading pane and its post header.
#include <QApplication>
#include <QRadioButton>

#include "app/about_box_qt.h"
#include "app/discussion_list_pane_qt.h"
#include "app/folder_tree_pane_qt.h"
#include "app/main_window_qt.h"
#include "app/reading_pane_qt.h"
#include "app/unsorted_list_pane_qt.h"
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
#include "store/post_tables.h"

namespace tarabuk {

void MainWindow::showFolderTree() {
  folderTree_->load(RebuildMainWindowTree(userFolders_, places_.tableFolder));
}

void MainWindow::showChosenFolder() {
  DiscussionViewContext context;
  context.favouritesMode = favouritesMode_;
  context.ownName = settings_.ownName;
  context.ownAddress = settings_.ownAddress;
  discussionPane_->showCount(ApplyDiscussionView(sorted_, folderTree_->selectedNodeText(), context, clock_));
  discussionListEntered();
}

void MainWindow::showFirstViews() {
  showChosenFolder();
  if (sorted_.recordCount() == 0 && ListShowsCurrent(unsorted_)) unsortedListEntered();
}

bool MainWindow::chooseFolderNode(const QString& text) {
  if (!folderTree_->selectNode(text)) return false;
  showChosenFolder();
  return true;
}

void MainWindow::listsChanged() {
  discussionRowsChanged();
  unsortedRowsChanged();
}

void MainWindow::discussionRowsChanged() {
  discussionPane_->showCount(sorted_.recordCount());
}

void MainWindow::unsortedRowsChanged() {
  unsortedPane_->showCount(unsorted_.recordCount());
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
  folderTree_->showFavouritesBanner(favouritesMode_);
  showChosenFolder();
}

void MainWindow::applyUnsortedView(UnsortedView view, bool reload) {
  if (reload) settings_.reload();
  ApplyUnsortedView(unsorted_, view);
  unsortedListEntered();
  unsortedPane_->showCount(unsorted_.recordCount());
}

void MainWindow::showAllUnsorted() {
  unsortedPane_->allButton()->setChecked(true);
  applyUnsortedView(UnsortedView::All, false);
}

void MainWindow::showQuestions() {
  unsortedPane_->questionsButton()->setChecked(true);
  applyUnsortedView(UnsortedView::Questions, true);
}

void MainWindow::showUnsortedReplies() {
  unsortedPane_->repliesButton()->setChecked(true);
  applyUnsortedView(UnsortedView::Replies, true);
}

void MainWindow::discussionListEntered() { bindPane(PaneBinding::Sorted); }
void MainWindow::unsortedListEntered() { bindPane(PaneBinding::Unsorted); }

void MainWindow::bindPane(PaneBinding binding) {
  binding_ = binding;
  boundTableChanged();
}

namespace {

ReadingPane::Source sourceOf(MainWindow::PaneBinding binding) {
  return binding == MainWindow::PaneBinding::Sorted ? ReadingPane::Source::Discussion : ReadingPane::Source::Unsorted;
}

}  // namespace

// The pane follows every change of the bound table's cursor.
void MainWindow::boundTableChanged() {
  TableCursor& table = boundTable();
  if (!ListShowsCurrent(table))
    readingPane_->clear();
  else
    readingPane_->showRecord(table, sourceOf(binding_), unsorted_, clock_);
}

void MainWindow::discussionTitleClicked(const QString& title) {
  const std::string index = IndexForColumnTitle(ListKind::Discussions, fromQString(title));
  if (!index.empty()) sorted_.setIndexName(index);
}

void MainWindow::unsortedTitleClicked(const QString& title) {
  const std::string index = IndexForColumnTitle(ListKind::Unsorted, fromQString(title));
  if (!index.empty()) unsorted_.setIndexName(index);
}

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
  openLink(ConferenceReplyLink(settings_.conferenceAddress, boundTable().fieldText(post_field::kSubject)));
}

void MainWindow::replyToSender() {
  TableCursor& table = boundTable();
  if (!ListShowsCurrent(table)) {
    QApplication::beep();
    return;
  }
  openLink(SenderReplyLink(table.fieldText(post_field::kAddress), table.fieldText(post_field::kSubject)));
}

}  // namespace tarabuk
