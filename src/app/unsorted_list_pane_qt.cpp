#include "app/unsorted_list_pane_qt.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

#include "views/cursor_table_model_qt.h"

namespace tarabuk {

UnsortedListPane::UnsortedListPane(QWidget* parent) : ListPane("unsortedList", parent) {
  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("unsortedHeader"));
  header_->setFixedHeight(kHeaderHeight);
  auto* grid = new QGridLayout(header_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(0);
  auto* caption1 = new QLabel(QStringLiteral("Zatiaľ nezaradené"), header_);
  auto* caption2 = new QLabel(QStringLiteral("príspevky:"), header_);
  auto* count = new QLabel(QStringLiteral("(0)"), header_);
  count->setObjectName(QStringLiteral("unsortedCount"));
  // Room for a count of a million posts, so the view buttons beside it stay
  // where the mouse found them when the count grows.
  count->setMinimumWidth(count->fontMetrics().horizontalAdvance(QStringLiteral("(0000000)")));
  all_ = new QRadioButton(QStringLiteral("Zobrazené sú všetky"), header_);
  questions_ = new QRadioButton(QStringLiteral("Otázky"), header_);
  replies_ = new QRadioButton(QStringLiteral("Odpovede"), header_);
  questions_->setChecked(true);
  grid->addWidget(caption1, 0, 0);
  grid->addWidget(caption2, 1, 0);
  grid->addWidget(count, 1, 1);
  grid->addWidget(all_, 0, 2, 1, 2);
  grid->addWidget(questions_, 1, 2);
  grid->addWidget(replies_, 1, 3);
  grid->setColumnStretch(4, 1);
  connect(all_, &QRadioButton::clicked, this, &UnsortedListPane::allClicked);
  connect(questions_, &QRadioButton::clicked, this, &UnsortedListPane::questionsClicked);
  connect(replies_, &QRadioButton::clicked, this, &UnsortedListPane::repliesClicked);
  setHeader(header_, count);
  // The list is never narrower than its header needs to show its captions
  // and buttons whole.
  list()->setMinimumWidth(header_->minimumSizeHint().width());
}

void UnsortedListPane::showCount(int rows) {
  const QList<QAction*> items = contextMenu()->actions();
  for (int i = 2; i < items.size(); ++i) items[i]->setVisible(rows > 0);
  ListPane::showCount(rows);
}

void UnsortedListPane::clearViewButtons() {
  for (QRadioButton* b : {all_, questions_, replies_}) b->setAutoExclusive(false);
  for (QRadioButton* b : {all_, questions_, replies_}) b->setChecked(false);
  for (QRadioButton* b : {all_, questions_, replies_}) b->setAutoExclusive(true);
}

}  // namespace tarabuk
