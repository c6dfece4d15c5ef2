#pragma once
// The rule editor "Úprava pravidiel pre radenie otázok do diskusií": a rule's
// name, its subject and body keywords, and the folder its questions go to.
// The caller prepares it with a draft and the folder tree; each showing then
// empties the keyword fields and offers the tree's folders. OK refuses a
// keyword list that could not be stored as it stands.
#include <QDialog>

#include "dialogs/rule_editing.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarabuk {

class TextList;
class UserMessages;

class RuleEditor : public QDialog {
  Q_OBJECT
 public:
  explicit RuleEditor(UserMessages& messages, QWidget* parent = nullptr);

  // What the editor opens with; tree is the open settings dialog's, with
  // folders added there and not yet saved.
  void prepare(const RuleDraft& draft, const FolderTree& tree);
  // What the user made of it.
  RuleDraft draft() const;

  QLineEdit* nameField() const { return name_; }
  TextList* subjectKeywords() const { return subject_; }
  TextList* bodyKeywords() const { return body_; }
  QComboBox* folders() const { return folders_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

  // OK closes only when both keyword lists can be stored.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void refreshButtons();
  void addKeyword(TextList* list);
  void removeKeyword(TextList* list);

  UserMessages& messages_;
  const FolderTree* tree_ = nullptr;
  std::string storedFolder_;
  QLineEdit* name_;
  TextList* subject_;
  TextList* body_;
  QComboBox* folders_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace tarabuk
