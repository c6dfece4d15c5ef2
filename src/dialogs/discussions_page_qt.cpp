#include "dialogs/discussions_page_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

#include "dialogs/rule_list_panel_qt.h"
#include "settings/folder_names.h"
#include "util/qt_text_qt.h"

namespace tarabuk {

namespace {

constexpr int kNodeRole = Qt::UserRole;

FolderNode* NodeOf(const QTreeWidgetItem* item) {
  return item == nullptr ? nullptr : reinterpret_cast<FolderNode*>(item->data(0, kNodeRole).value<quintptr>());
}

}  // namespace

DiscussionsPage::DiscussionsPage(SettingsContext& context, QWidget* parent) : SettingsTab(context, parent) {
  setObjectName(QStringLiteral("discussionsPage"));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("folderTree"));
  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("folderName"));
  name_->setToolTip(QStringLiteral("Diskusie si pamätajú len prvých %1 znakov názvu položky.").arg(kFolderNameWidth));
  addFolder_ = NewButton(QStringLiteral("Pridať položku"), QStringLiteral("addFolder"), this);
  addSubFolder_ = NewButton(QStringLiteral("Pridať podpoložku"), QStringLiteral("addSubFolder"), this);
  removeFolder_ = NewButton(QStringLiteral("Odstrániť"), QStringLiteral("removeFolder"), this);
  rules_ = new RuleListPanel(context, this);

  auto* left = new QGridLayout;
  left->addWidget(tree_, 0, 0, 1, 2);
  left->addWidget(name_, 1, 0, 1, 2);
  left->addWidget(addFolder_, 2, 0);
  left->addWidget(addSubFolder_, 2, 1);
  left->addWidget(removeFolder_, 3, 0);
  left->setRowStretch(0, 1);
  auto* row = new QHBoxLayout(this);
  row->addLayout(left, 1);
  row->addWidget(rules_, 1);

  connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (QTreeWidgetItem* item = tree_->currentItem(); item != nullptr && item->isSelected()) item->setExpanded(true);
    emit changed();
  });
  connect(name_, &QLineEdit::textChanged, this, &SettingsTab::changed);
  name_->installEventFilter(this);
  connect(addFolder_, &QPushButton::clicked, this, [this] { addFolder(); });
  connect(addSubFolder_, &QPushButton::clicked, this, [this] { addSubFolder(); });
  connect(removeFolder_, &QPushButton::clicked, this, [this] { removeFolder(); });
  connect(rules_, &RuleListPanel::changed, this, &SettingsTab::changed);
}

bool DiscussionsPage::eventFilter(QObject* watched, QEvent* event) {
  // A folder name typed and confirmed with Enter is added as a folder, as by
  // "Pridať položku"; the default button would close the dialog without it.
  if (watched == name_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && addFolder_->isEnabled()) {
      addFolder();
      return true;
    }
  }
  return SettingsTab::eventFilter(watched, event);
}

QTreeWidgetItem* DiscussionsPage::newItem(FolderNode& node, QTreeWidgetItem* parent, int index) {
  auto* item = new QTreeWidgetItem(QStringList{toQString(node.text())});
  item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
  if (parent == nullptr) tree_->insertTopLevelItem(index, item);
  else parent->insertChild(index, item);
  return item;
}

void DiscussionsPage::fill() {
  tree_->clear();
  std::function<void(const std::vector<std::unique_ptr<FolderNode>>&, QTreeWidgetItem*)> add =
      [&](const std::vector<std::unique_ptr<FolderNode>>& nodes, QTreeWidgetItem* parent) {
        int index = 0;
        for (const auto& node : nodes) add(node->children(), newItem(*node, parent, index++));
      };
  add(model().tree.roots(), nullptr);
  tree_->setCurrentItem(nullptr);
  tree_->clearSelection();
  name_->clear();
  rules_->showModel();
}

FolderNode* DiscussionsPage::selectedNode() const {
  const auto selected = tree_->selectedItems();
  return selected.isEmpty() ? nullptr : NodeOf(selected.first());
}

void DiscussionsPage::addFolder() {
  const auto selected = tree_->selectedItems();
  QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
  FolderNode* made = editor().addFolder(NodeOf(item), fromQString(name_->text()));
  if (made != nullptr) {
    QTreeWidgetItem* parent = item == nullptr ? nullptr : item->parent();
    newItem(*made, parent, parent == nullptr ? tree_->topLevelItemCount() : parent->childCount());
    name_->clear();
  }
  // A refused name stays in the field, to be changed.
  emit changed();
}

void DiscussionsPage::addSubFolder() {
  const auto selected = tree_->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  FolderNode* made = editor().addSubFolder(*NodeOf(item), fromQString(name_->text()));
  if (made != nullptr) {
    newItem(*made, item, item->childCount());
    name_->clear();
  }
  emit changed();
}

void DiscussionsPage::removeFolder() {
  const auto selected = tree_->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  if (editor().removeFolder(*NodeOf(item))) {
    delete item;
    // The rules that filed into the folder are off now.
    rules_->showModel();
  }
  emit changed();
}

void DiscussionsPage::collect(SettingsSelection& s) const {
  s.folderSelected = selectedNode() != nullptr;
  s.folderNameField = fromQString(name_->text());
  rules_->collect(s);
}

void DiscussionsPage::showButtons(const SettingsButtons& b) {
  addFolder_->setEnabled(b.addFolder);
  addSubFolder_->setEnabled(b.addSubFolder);
  removeFolder_->setEnabled(b.removeFolder);
  rules_->showButtons(b);
}

}  // namespace tarabuk
