#pragma once
// "Obsah diskusie": the list of the posts of the text the reading pane
// shows, beside it. Choosing a post brings its first line to the top of the
// text; scrolling the text selects the post at its top; n and p (where the
// text or the list has the focus) and Ctrl+Down and Ctrl+Up (anywhere in
// the window) go to the next and the previous post.
#include <QWidget>
#include <vector>

#include "views/discussion_contents.h"

class QAction;
class QLabel;
class QListView;
class QPlainTextEdit;

namespace tarabuk {

class ContentsListModel;

class DiscussionContentsPane : public QWidget {
  Q_OBJECT
 public:
  // The text must outlive the pane.
  explicit DiscussionContentsPane(QPlainTextEdit* text, QWidget* parent = nullptr);
  ~DiscussionContentsPane() override;

  // The entries of the text that the reading pane shows now; the first is
  // selected, as the text stands at its start.
  void setEntries(std::vector<ContentsEntry> entries);
  void clear() { setEntries({}); }
  const std::vector<ContentsEntry>& entries() const { return entries_; }

  int currentEntry() const { return current_; }
  // Selects the entry and brings its post's first line to the top of the
  // text (as near as the text's end lets it).
  void chooseEntry(int entry);
  void nextPost();
  void previousPost();

  QListView* list() const { return list_; }
  QAction* nextPostAction() const { return next_; }
  QAction* previousPostAction() const { return previous_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void textScrolled();
  void select(int entry);
  // The line of the text shown at its top.
  int topLine() const;

  QPlainTextEdit* text_;
  QLabel* caption_ = nullptr;
  QListView* list_ = nullptr;
  ContentsListModel* model_ = nullptr;
  QAction* next_ = nullptr;
  QAction* previous_ = nullptr;
  std::vector<ContentsEntry> entries_;
  int current_ = -1;
  // The pane moves the text or the list itself: neither answers back.
  bool moving_ = false;
};

}  // namespace tarabuk
