#pragma once
// UnsortedListPane, the list of the posts not sorted yet under its header:
// the count, and the view buttons "Zobrazené sú všetky", "Otázky", "Odpovede".
#include "app/list_pane_qt.h"

class QRadioButton;

namespace tarabuk {

class UnsortedListPane : public ListPane {
  Q_OBJECT
 public:
  explicit UnsortedListPane(QWidget* parent = nullptr);

  // "Vytvoriť diskusiu" and the separator above it show exactly while the
  // list has a post to make a discussion of.
  void showCount(int rows) override;
  // None of the view buttons selected (a search result shows).
  void clearViewButtons();

  QWidget* header() const { return header_; }
  QRadioButton* allButton() const { return all_; }
  QRadioButton* questionsButton() const { return questions_; }
  QRadioButton* repliesButton() const { return replies_; }

 signals:
  void allClicked();
  void questionsClicked();
  void repliesClicked();

 private:
  QWidget* header_ = nullptr;
  QRadioButton* all_ = nullptr;
  QRadioButton* questions_ = nullptr;
  QRadioButton* replies_ = nullptr;
};

}  // namespace tarabuk
