#pragma once
// DiscussionListPane, the discussion list of the main window under its
// caption "Zoznam diskusií:" with the count of the discussions shown.
#include "app/list_pane_qt.h"

namespace tarabuk {

class DiscussionListPane : public ListPane {
  Q_OBJECT
 public:
  explicit DiscussionListPane(QWidget* parent = nullptr);
};

}  // namespace tarabuk
