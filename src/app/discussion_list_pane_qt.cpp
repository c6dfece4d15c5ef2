#include "app/discussion_list_pane_qt.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tarabuk {

DiscussionListPane::DiscussionListPane(QWidget* parent) : ListPane("discussionList", parent) {
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("captionRow"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 0, 0, 0);
  layout->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Zoznam diskusií:"), row);
  auto* count = new QLabel(QStringLiteral("(0)"), row);
  count->setObjectName(QStringLiteral("discussionCount"));
  layout->addWidget(title, 0, Qt::AlignVCenter);
  layout->addWidget(count, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  row->setFixedHeight(kHeaderHeight);
  setHeader(row, count);
}

}  // namespace tarabuk
