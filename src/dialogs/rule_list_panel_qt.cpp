#include "dialogs/rule_list_panel_qt.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "dialogs/rule_editor_qt.h"
#include "platform/user_messages.h"
#include "util/qt_text_qt.h"

namespace tarabuk {

RuleListPanel::RuleListPanel(SettingsContext& context, QWidget* parent)
    : QWidget(parent), context_(context), rules_(context.editor.model(), context.messages) {
  runEditor = [](RuleEditor& editor) { return editor.exec() == QDialog::Accepted; };
  setObjectName(QStringLiteral("rulePanel"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ruleList"));
  add_ = NewButton(QStringLiteral("Pridať"), QStringLiteral("addRule"), this);
  edit_ = NewButton(QStringLiteral("Upraviť"), QStringLiteral("editRule"), this);
  delete_ = NewButton(QStringLiteral("Odstrániť"), QStringLiteral("deleteRule"), this);
  down_ = NewButton(QStringLiteral("Dolu"), QStringLiteral("moveRuleDown"), this);
  up_ = NewButton(QStringLiteral("Hore"), QStringLiteral("moveRuleUp"), this);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(add_, 0, 0);
  grid->addWidget(edit_, 0, 1);
  grid->addWidget(delete_, 0, 2);
  grid->addWidget(list_, 1, 0, 1, 3);
  grid->addWidget(down_, 2, 0);
  grid->addWidget(up_, 2, 1);
  grid->setRowStretch(1, 1);

  connect(list_, &QListWidget::itemSelectionChanged, this, &RuleListPanel::changed);
  connect(add_, &QPushButton::clicked, this, [this] { addRule(); });
  connect(edit_, &QPushButton::clicked, this, [this] { editRule(); });
  connect(delete_, &QPushButton::clicked, this, [this] { deleteRule(); });
  connect(down_, &QPushButton::clicked, this, [this] { moveRule(true); });
  connect(up_, &QPushButton::clicked, this, [this] { moveRule(false); });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = list_->row(item);
    if (filling_ || row < 0 || row >= static_cast<int>(model().rules.size())) return;
    model().rules[static_cast<std::size_t>(row)].enabled = item->checkState() == Qt::Checked;
  });
}

void RuleListPanel::showModel() {
  filling_ = true;
  list_->clear();
  for (const auto& rule : model().rules) {
    auto* item = new QListWidgetItem(toQString(rule.name), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(rule.enabled ? Qt::Checked : Qt::Unchecked);
  }
  list_->setCurrentRow(-1);
  list_->clearSelection();
  filling_ = false;
}

void RuleListPanel::collect(SettingsSelection& s) const {
  s.rule = SelectedRow(list_);
  s.ruleCount = list_->count();
}

void RuleListPanel::showButtons(const SettingsButtons& b) {
  add_->setEnabled(true);
  edit_->setEnabled(b.editRule);
  delete_->setEnabled(b.deleteRule);
  down_->setEnabled(b.moveRuleDown);
  up_->setEnabled(b.moveRuleUp);
}

RuleListPanel::~RuleListPanel() = default;

RuleEditor& RuleListPanel::editor() {
  if (!editor_) editor_ = std::make_unique<RuleEditor>(context_.messages, this);
  return *editor_;
}

namespace {

// An error of the settings file ends the handler and is shown, as the
// platform's default error handling does.
template <typename Handler>
void Guarded(UserMessages& messages, Handler handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    messages.error(e.what());
  }
}

}  // namespace

void RuleListPanel::changedTo(int row) {
  showModel();
  if (row >= 0 && row < list_->count()) {
    list_->setCurrentRow(row);
    list_->item(row)->setSelected(true);
  }
  emit changed();
}

void RuleListPanel::addRule() {
  Guarded(context_.messages, [&] {
    RuleEditor& e = editor();
    e.prepare(rules_.newDraft(), model().tree);
    if (!runEditor(e)) return;
    rules_.addRule(e.draft());
  });
  changedTo(-1);
}

void RuleListPanel::editRule() {
  const int row = SelectedRow(list_);
  if (row < 0) return;
  Guarded(context_.messages, [&] {
    RuleEditor& e = editor();
    e.prepare(rules_.draft(static_cast<std::size_t>(row)), model().tree);
    if (!runEditor(e)) return;
    rules_.updateRule(static_cast<std::size_t>(row), e.draft());
  });
  changedTo(row);
}

void RuleListPanel::deleteRule() {
  const int row = SelectedRow(list_);
  if (row < 0) return;
  bool removed = false;
  Guarded(context_.messages, [&] { removed = rules_.deleteRule(static_cast<std::size_t>(row)); });
  changedTo(removed ? -1 : row);
}

void RuleListPanel::moveRule(bool down) {
  const int row = SelectedRow(list_);
  if (row < 0) return;
  bool moved = false;
  Guarded(context_.messages, [&] {
    moved = down ? rules_.moveDown(static_cast<std::size_t>(row)) : rules_.moveUp(static_cast<std::size_t>(row));
  });
  changedTo(moved ? row + (down ? 1 : -1) : row);
}

}  // namespace tarabuk
