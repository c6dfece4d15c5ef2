#include "app/folder_tree_pane_qt.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <utility>

#include "app/pane_style_qt.h"
#include "app/tool_pictures_qt.h"
#include "settings/folder_tree.h"
#include "util/qt_text_qt.h"

namespace tarabuk {
namespace {

void addNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const FolderNode& node) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, toQString(node.text()));
  for (const auto& child : node.children()) addNodes(item, tree, *child);
}

// Remembers whether the node under a press was selected before it, which
// the click that follows cannot tell any more.
class TreePress : public QObject {
 public:
  explicit TreePress(QTreeWidget* tree) : QObject(tree), tree_(tree) {}
  QTreeWidgetItem* pressedSelected() const { return pressedSelected_; }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      QTreeWidgetItem* item = tree_->itemAt(mouse->position().toPoint());
      pressedSelected_ = item && item == tree_->currentItem() && item->isSelected() ? item : nullptr;
    }
    return false;
  }

 private:
  QTreeWidget* tree_;
  QTreeWidgetItem* pressedSelected_ = nullptr;
};

}  // namespace

FolderTreePane::FolderTreePane(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  banner_ = new QFrame(this);
  banner_->setObjectName(QStringLiteral("favouritesBanner"));
  banner_->setFixedHeight(48);
  banner_->setFrameShape(QFrame::StyledPanel);
  auto* bannerLayout = new QHBoxLayout(banner_);
  auto* off = new QToolButton(banner_);
  off->setObjectName(QStringLiteral("favouritesOffButton"));
  off->setAutoRaise(true);
  off->setIcon(ToolIcon(ToolPicture::FavouritesOff));
  off->setIconSize(QSize(28, 28));
  SetHint(off, QStringLiteral("Vypnúť režim obľúbených diskusií"));
  connect(off, &QToolButton::clicked, this, &FolderTreePane::favouritesOffClicked);
  bannerLayout->addWidget(off, 0, Qt::AlignCenter);
  banner_->hide();
  layout->addWidget(banner_);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("folderTree"));
  tree_->setHeaderHidden(true);
  tree_->setFont(BookmanBold(13));
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setMouseTracking(true);
  tree_->setMinimumWidth(60);
  // The selection stays as bright when the tree loses the focus, and the
  // node under the mouse is lit.
  QPalette pal = tree_->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  tree_->setPalette(pal);
  tree_->setStyleSheet(QStringLiteral("QTreeView::item:hover { text-decoration: underline; color: #0033aa; }"));
  SetHint(tree_, QStringLiteral("Klepnutím ľavým tlačidlom myši rozbalíte alebo zbalíte vetvu."));
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) { emit nodeChosen(); });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (item) item->setExpanded(true);
  });
  tree_->installEventFilter(this);
  layout->addWidget(tree_, 1);
  watchTreeClicks();
}

void FolderTreePane::watchTreeClicks() {
  auto* press = new TreePress(tree_);
  tree_->viewport()->installEventFilter(press);
  // Choosing a node unfolds it; a click on the chosen node folds or unfolds
  // it, as the tree's hint says. A double click does no more than its first
  // click.
  tree_->setExpandsOnDoubleClick(false);
  connect(tree_, &QTreeWidget::itemClicked, this, [press](QTreeWidgetItem* item, int) {
    if (item == press->pressedSelected())
      item->setExpanded(!item->isExpanded());
    else
      item->setExpanded(true);
  });
}

bool FolderTreePane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress) treeKeyDown_ = true;
  // A key that opened a dialog is released there.
  if (watched == tree_ && event->type() == QEvent::FocusOut) treeKeyDown_ = false;
  if (watched == tree_ && event->type() == QEvent::KeyRelease && std::exchange(treeKeyDown_, false))
    emit nodeChosen();
  return QWidget::eventFilter(watched, event);
}

void FolderTreePane::load(const FolderTree& shown) {
  tree_->clear();
  for (const auto& root : shown.roots()) addNodes(nullptr, tree_, *root);
  if (QTreeWidgetItem* all = tree_->topLevelItem(0)) {
    tree_->setCurrentItem(all);
    all->setSelected(true);
    all->setExpanded(true);
  }
}

std::optional<std::string> FolderTreePane::selectedNodeText() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->isSelected()) return std::nullopt;
  return fromQString(item->text(0));
}

bool FolderTreePane::selectNode(const QString& text) {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
    if ((*it)->text(0) != text) continue;
    tree_->setCurrentItem(*it);
    (*it)->setSelected(true);
    return true;
  }
  return false;
}

void FolderTreePane::clearSelection() { tree_->clearSelection(); }

void FolderTreePane::showFavouritesBanner(bool shown) { banner_->setVisible(shown); }

}  // namespace tarabuk
