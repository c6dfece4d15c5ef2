#include "dialogs/rule_editor_qt.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "dialogs/dialog_frame_qt.h"
#include "dialogs/settings_editing.h"
#include "dialogs/text_list_qt.h"
#include "discussions/folder_choice.h"
#include "platform/user_messages.h"
#include "util/qt_text_qt.h"

namespace tarabuk {

namespace {

constexpr int kWidth = 441;
constexpr int kHeight = 270;

}  // namespace

RuleEditor::RuleEditor(UserMessages& messages, QWidget* parent) : QDialog(parent), messages_(messages) {
  setObjectName(QStringLiteral("ruleEditor"));
  setWindowTitle(QStringLiteral("Úprava pravidiel pre radenie otázok do diskusií"));
  setFont(DialogFont());
  setWindowFlags(FixedDialogFlags());

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("ruleName"));
  subject_ = new TextList(QStringLiteral("Nadpis obsahuje:"), QStringLiteral("subjectKeyword"), this);
  body_ = new TextList(QStringLiteral("Telo otázky obsahuje:"), QStringLiteral("bodyKeyword"), this);
  folders_ = new QComboBox(this);
  folders_->setObjectName(QStringLiteral("ruleFolder"));
  folders_->setEditable(false);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("ruleOk"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Zrušiť"), this);
  cancel_->setObjectName(QStringLiteral("ruleCancel"));
  // The keyword buttons never become the default; Enter in a keyword field
  // that holds a keyword adds it (the list's own rule), else it is OK's.
  for (QPushButton* b : {subject_->addButton(), subject_->removeButton(), body_->addButton(), body_->removeButton()})
    b->setAutoDefault(false);

  auto* column = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("Názov:"), this));
  nameRow->addWidget(name_, 1);
  column->addLayout(nameRow);
  auto* lists = new QHBoxLayout;
  lists->addWidget(subject_);
  lists->addWidget(body_);
  column->addLayout(lists, 1);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(QStringLiteral("Zaradiť do skupiny diskusií:"), this));
  folderRow->addWidget(folders_, 1);
  column->addLayout(folderRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addStretch();
  column->addLayout(buttons);

  // The client area grows only where the desktop's fonts need more room.
  const QSize needed = minimumSizeHint().expandedTo(QSize(kWidth, kHeight));
  setFixedSize(needed);

  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  for (TextList* list : {subject_, body_}) {
    connect(list, &TextList::changed, this, &RuleEditor::refreshButtons);
    connect(list, &TextList::addClicked, this, [this, list] { addKeyword(list); });
    connect(list, &TextList::removeClicked, this, [this, list] { removeKeyword(list); });
  }
}

void RuleEditor::prepare(const RuleDraft& draft, const FolderTree& tree) {
  name_->setText(toQString(draft.name));
  subject_->setItems(draft.details.subjectKeywords);
  body_->setItems(draft.details.bodyKeywords);
  storedFolder_ = draft.details.folder;
  tree_ = &tree;
}

RuleDraft RuleEditor::draft() const {
  RuleDraft d;
  d.name = fromQString(name_->text());
  d.details.subjectKeywords = subject_->items();
  d.details.bodyKeywords = body_->items();
  if (folders_->currentIndex() >= 0) d.details.folder = fromQString(folders_->currentText());
  return d;
}

void RuleEditor::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    subject_->field()->clear();
    body_->field()->clear();
    folders_->clear();
    const std::vector<std::string> choices = tree_ != nullptr ? FolderChoices(*tree_) : std::vector<std::string>{};
    for (const auto& c : choices) folders_->addItem(toQString(c));
    // The stored folder without regard to letter case; none when it is no
    // longer in the tree.
    folders_->setCurrentIndex(
        PreselectedFolder(choices, storedFolder_.empty() ? std::nullopt : std::optional(storedFolder_), 0));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
    refreshButtons();
  }
  QDialog::showEvent(event);
}

bool RuleEditor::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) refreshButtons();
  return QDialog::event(event);
}

void RuleEditor::refreshButtons() {
  subject_->addButton()->setEnabled(HoldsText(subject_->fieldText()));
  body_->addButton()->setEnabled(HoldsText(body_->fieldText()));
  subject_->removeButton()->setEnabled(subject_->selectedRow() >= 0);
  body_->removeButton()->setEnabled(body_->selectedRow() >= 0);
}

void RuleEditor::addKeyword(TextList* list) {
  const std::string keyword = KeywordFromInput(list->fieldText());
  // A field of nothing but double quotes leaves no keyword.
  if (!keyword.empty()) list->list()->addItem(toQString(keyword));
  list->list()->clearSelection();
  list->field()->clear();
  refreshButtons();
}

void RuleEditor::removeKeyword(TextList* list) {
  if (const int row = list->selectedRow(); row >= 0) delete list->list()->takeItem(row);
  list->list()->clearSelection();
  refreshButtons();
}

void RuleEditor::accept() {
  if (const auto problem = KeywordListsProblem(subject_->items(), body_->items())) {
    messages_.information(*problem);
    return;
  }
  QDialog::accept();
}

}  // namespace tarabuk
