#include "views/discussion_contents_pane_qt.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "util/qt_text_qt.h"

namespace tarabuk {

namespace {

constexpr int kSenderRole = Qt::UserRole;
constexpr int kDateRole = Qt::UserRole + 1;
constexpr int kLineRole = Qt::UserRole + 2;

// Each post on two lines as wide as the list: the sender in bold with the
// date at the right, then the first line, cut with an ellipsis.
class EntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {1, 2 * option.fontMetrics.height() + 6};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    panel.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);

    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect area = option.rect.adjusted(4, 3, -4, -3);
    const int height = option.fontMetrics.height();
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const QString date = index.data(kDateRole).toString();
    const int dateWidth = date.isEmpty() ? 0 : option.fontMetrics.horizontalAdvance(date) + 8;
    const QRect head(area.left(), area.top(), area.width(), height);
    painter->setFont(bold);
    painter->drawText(head.adjusted(0, 0, -dateWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(index.data(kSenderRole).toString(), Qt::ElideRight,
                                             std::max(0, head.width() - dateWidth)));
    painter->setFont(option.font);
    if (!date.isEmpty()) painter->drawText(head, Qt::AlignRight | Qt::AlignVCenter, date);
    const QRect line(area.left(), area.top() + height, area.width(), height);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data(kLineRole).toString(), Qt::ElideRight, line.width()));
    // A hairline between the posts.
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

}  // namespace

// Two lines per post: its sender and date, then its first line.
class ContentsListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  void setEntries(const std::vector<ContentsEntry>* entries) {
    beginResetModel();
    entries_ = entries;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !entries_ ? 0 : static_cast<int>(entries_->size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!entries_ || !index.isValid() || index.row() >= rowCount()) return {};
    const ContentsEntry& e = (*entries_)[static_cast<std::size_t>(index.row())];
    const QString sender = toQString(e.sender);
    const QString date = e.date ? toQString(ShortDateFormat().format(*e.date)) : QString();
    const QString line = toQString(e.firstLine);
    if (role == Qt::DisplayRole) {
      QString head = sender.isEmpty() ? QStringLiteral("?") : sender;
      if (!date.isEmpty()) head += QStringLiteral("   ") + date;
      return head + QLatin1Char('\n') + line;
    }
    if (role == kSenderRole) return sender;
    if (role == kDateRole) return date;
    if (role == kLineRole) return line;
    if (role == Qt::ToolTipRole) {
      QString tip = sender;
      if (!e.address.empty()) tip += QStringLiteral(" <") + toQString(e.address) + QLatin1Char('>');
      if (!date.isEmpty()) tip += QStringLiteral(", ") + date;
      return line.isEmpty() ? tip : tip + QLatin1Char('\n') + line;
    }
    return {};
  }

 private:
  const std::vector<ContentsEntry>* entries_ = nullptr;
};

DiscussionContentsPane::DiscussionContentsPane(QPlainTextEdit* text, QWidget* parent)
    : QWidget(parent), text_(text) {
  setObjectName(QStringLiteral("discussionContents"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  caption_ = new QLabel(QStringLiteral("Obsah diskusie"), this);
  caption_->setObjectName(QStringLiteral("discussionContentsCaption"));
  QFont bold = caption_->font();
  bold.setBold(true);
  caption_->setFont(bold);
  caption_->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(caption_);

  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("discussionContentsList"));
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);  // a discussion of thousands of posts lays out at once
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setItemDelegate(new EntryDelegate(list_));
  model_ = new ContentsListModel(list_);
  list_->setModel(model_);
  layout->addWidget(list_, 1);

  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
    if (!moving_ && index.isValid()) chooseEntry(index.row());
  });
  connect(text_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { textScrolled(); });

  next_ = new QAction(QStringLiteral("Ďalší príspevok"), this);
  next_->setObjectName(QStringLiteral("nextPost"));
  next_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  previous_ = new QAction(QStringLiteral("Predchádzajúci príspevok"), this);
  previous_->setObjectName(QStringLiteral("previousPost"));
  previous_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  for (QAction* a : {next_, previous_}) {
    a->setShortcutContext(Qt::WindowShortcut);
    a->setEnabled(false);
    addAction(a);
  }
  connect(next_, &QAction::triggered, this, [this] { nextPost(); });
  connect(previous_, &QAction::triggered, this, [this] { previousPost(); });

  text_->installEventFilter(this);
  list_->installEventFilter(this);
}

DiscussionContentsPane::~DiscussionContentsPane() {
  text_->removeEventFilter(this);
}

void DiscussionContentsPane::setEntries(std::vector<ContentsEntry> entries) {
  entries_ = std::move(entries);
  moving_ = true;
  model_->setEntries(&entries_);
  moving_ = false;
  current_ = -1;
  // The keys take nothing from the other widgets while there is no post to go to.
  const bool several = entries_.size() > 1;
  next_->setEnabled(several);
  previous_->setEnabled(several);
  select(entries_.empty() ? -1 : ContentsEntryAtLine(entries_, topLine()));
}

void DiscussionContentsPane::select(int entry) {
  current_ = entry;
  moving_ = true;
  if (entry < 0) {
    list_->selectionModel()->clear();
  } else {
    const QModelIndex index = model_->index(entry);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index);
  }
  moving_ = false;
}

int DiscussionContentsPane::topLine() const {
  const QScrollBar* bar = text_->verticalScrollBar();
  // The bar counts the lines as laid out; a wrapped paragraph takes several.
  const QTextBlock block = text_->document()->findBlockByLineNumber(bar->value());
  return block.isValid() ? block.blockNumber() : 0;
}

void DiscussionContentsPane::chooseEntry(int entry) {
  if (entry < 0 || entry >= static_cast<int>(entries_.size())) return;
  select(entry);
  const QTextBlock block = text_->document()->findBlockByNumber(entries_[static_cast<std::size_t>(entry)].line);
  if (!block.isValid()) return;
  moving_ = true;
  text_->verticalScrollBar()->setValue(block.firstLineNumber());
  moving_ = false;
}

void DiscussionContentsPane::nextPost() {
  if (current_ + 1 < static_cast<int>(entries_.size())) chooseEntry(current_ + 1);
}

void DiscussionContentsPane::previousPost() {
  if (current_ > 0) chooseEntry(current_ - 1);
}

void DiscussionContentsPane::textScrolled() {
  if (moving_ || entries_.empty()) return;
  const int at = ContentsEntryAtLine(entries_, topLine());
  // On the text's last page the posts below its top line cannot come up:
  // one chosen there stays chosen.
  const QScrollBar* bar = text_->verticalScrollBar();
  if (bar->value() >= bar->maximum() && current_ > at) return;
  if (at != current_) select(at);
}

bool DiscussionContentsPane::eventFilter(QObject* watched, QEvent* event) {
  // The bare letters go to the next or previous post only where nothing
  // can be typed: the list, and the text while it is read-only.
  const bool typing = watched == text_ && !text_->isReadOnly();
  if ((watched == text_ || watched == list_) && !typing && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_N || key->key() == Qt::Key_P)) {
      key->key() == Qt::Key_N ? nextPost() : previousPost();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tarabuk
