// "Hľadať" in the discussions and in the unsorted posts: the search dialog
// in its two modes, and what the lists show after a search.
#include <QApplication>
#include <QRadioButton>

#include "app/folder_tree_pane_qt.h"
#include "app/main_window_qt.h"
#include "app/unsorted_list_pane_qt.h"
#include "dialogs/search_dialog_qt.h"
#include "discussions/folder_choice.h"
#include "platform/user_messages.h"
#include "views/search.h"

namespace tarabuk {
namespace {

// The three view buttons of the unsorted list do nothing while the post
// search sets and clears them.
class DetachedViewButtons {
 public:
  explicit DetachedViewButtons(std::initializer_list<QRadioButton*> buttons) : buttons_(buttons) {
    for (QRadioButton* b : buttons_) b->blockSignals(true);
  }
  ~DetachedViewButtons() {
    for (QRadioButton* b : buttons_) b->blockSignals(false);
  }
  DetachedViewButtons(const DetachedViewButtons&) = delete;
  DetachedViewButtons& operator=(const DetachedViewButtons&) = delete;

 private:
  std::vector<QRadioButton*> buttons_;
};

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

SearchDialog& MainWindow::searchDialog() {
  if (!searchDialog_) {
    searchDialog_ = new SearchDialog(this);
    searchDialog_->runSearch = [this](SearchDialog& dialog) { runSearch(dialog); };
    searchDialog_->messages = &messages_;
  }
  return *searchDialog_;
}

void MainWindow::searchDiscussions() {
  SearchDialog& dialog = searchDialog();
  dialog.setTarget(SearchTarget::Discussions);
  settings_.reload();
  const LocalDateTime now = clock_.now();
  dialog.reset(FolderChoices(settings_.tree), *Date::fromYmd(now.year, now.month, now.day));
  dialog.exec();
}

void MainWindow::searchUnsorted() {
  UnsortedListPane& pane = *unsortedPane_;
  DetachedViewButtons viewButtons{pane.allButton(), pane.questionsButton(), pane.repliesButton()};
  SearchDialog& dialog = searchDialog();
  dialog.setTarget(SearchTarget::Posts);
  settings_.reload();
  const LocalDateTime now = clock_.now();
  dialog.reset(FolderChoices(settings_.tree), *Date::fromYmd(now.year, now.month, now.day));
  dialog.setKind(pane.allButton()->isChecked()       ? PostKind::All
                 : pane.repliesButton()->isChecked() ? PostKind::Replies
                                                     : PostKind::Questions);
  nothingFound_ = false;
  dialog.exec();
  // After a search that found nothing the questions view is on, and its
  // button stays selected.
  if (!nothingFound_) pane.clearViewButtons();
}

void MainWindow::runSearch(SearchDialog& dialog) {
  const SearchTarget target = dialog.target();
  const SearchQuery query = dialog.query();
  longCommand([&] {
    WaitCursor wait;
    TableCursor& table = target == SearchTarget::Discussions ? sorted_ : unsorted_;
    // A normal view again, after nothing was found or the search failed
    // half-way (a damaged memo) and left the candidates in the list.
    const auto restoreView = [&](bool nothingFound) {
      nothingFound_ = true;
      if (target == SearchTarget::Discussions) {
        if (nothingFound) messages_.information(NothingFoundText(target));
        showChosenFolder();
      } else {
        unsortedPane_->questionsButton()->setChecked(true);
        if (nothingFound) messages_.information(NothingFoundText(target));
        showQuestions();
      }
    };
    SearchResult result;
    try {
      result = RunSearch(table, target, query, settings_.replyPrefixes, dialog);
    } catch (...) {
      restoreView(false);
      throw;
    }
    if (result.found == 0) {
      restoreView(true);
      return;
    }
    if (target == SearchTarget::Discussions) {
      folderTree_->clearSelection();
      discussionListEntered();
    } else {
      unsortedListEntered();
    }
    listsChanged();
  });
}

}  // namespace tarabuk
