#include "dialogs/rule_list_panel_qt.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "util/qt_text_qt.h"

namespace tarabuk {

RuleListPanel::RuleListPanel(SettingsContext& context, QWidget* parent) : QWidget(parent), context_(context) {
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

void RuleListPanel::showButtons(const SettingsButtons&) {
  // The rule editor is not there yet; the buttons hold their place.
  for (QPushButton* b : {add_, edit_, delete_, down_, up_}) b->setEnabled(false);
}

}  // namespace tarabuk
