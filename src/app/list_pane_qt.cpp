#include "app/list_pane_qt.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

#include "app/pane_style_qt.h"
#include "util/qt_text_qt.h"
#include "util/text.h"
#include "views/cursor_table_model_qt.h"

namespace tarabuk {

ListPane::ListPane(const char* listName, QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  list_ = new CursorTableView(this);
  list_->setObjectName(QString::fromLatin1(listName));
  SetHint(list_, QStringLiteral("Klepnutím pravým tlačidlom myši vyvoláte menu."));
  layout_->addWidget(list_, 1);
  connect(list_, &CursorTableView::entered, this, &ListPane::entered);
  connect(list_, &CursorTableView::titleClicked, this, &ListPane::titleClicked);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu opens on the press, and its items answer the list clicked in.
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    emit entered();
    if (QMenu* menu = attachedMenu()) menu->popup(list_->viewport()->mapToGlobal(at));
  });
}

void ListPane::setHeader(QWidget* header, QLabel* count) {
  layout_->insertWidget(0, header);
  count_ = count;
}

void ListPane::setContextMenu(QMenu* menu) { menu_ = menu; }

void ListPane::setModel(CursorTableModel* model) {
  list_->setCursorModel(model);
  list_->applyColumnWidths();
  list_->setStretchColumn(0);
}

void ListPane::showCount(int rows) {
  count_->setText(toQString("(" + IntToText(rows) + ")"));
  attachMenu(rows > 0);
}

void ListPane::attachMenu(bool attached) {
  if (attached == menuAttached_) return;
  menuAttached_ = attached;
  for (QAction* a : menu_->actions()) {
    if (attached)
      list_->addAction(a);
    else
      list_->removeAction(a);
  }
}

namespace {

class ListSplitterHandle : public QSplitterHandle {
 public:
  using QSplitterHandle::QSplitterHandle;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QStyleOption option;
    option.rect = contentsRect().adjusted(0, ListPane::kHeaderHeight, 0, 0);
    option.palette = palette();
    option.state = QStyle::State_Horizontal;
    if (testAttribute(Qt::WA_UnderMouse)) option.state |= QStyle::State_MouseOver;
    if (pressed_) option.state |= QStyle::State_Sunken;
    if (isEnabled()) option.state |= QStyle::State_Enabled;
    parentWidget()->style()->drawControl(QStyle::CE_Splitter, &option, &painter, splitter());
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QSplitterHandle::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) pressed_ = false;
    QSplitterHandle::mouseReleaseEvent(event);
  }

 private:
  bool pressed_ = false;
};

}  // namespace

QSplitterHandle* ListSplitter::createHandle() { return new ListSplitterHandle(orientation(), this); }

}  // namespace tarabuk
