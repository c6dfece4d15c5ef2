#pragma once
// The sorting rules on the tab "Diskusie": one line per rule with a check box
// for its enabled flag, "Pridať", "Upraviť", "Odstrániť" above the list and
// "Dolu", "Hore" below it.
#include "dialogs/settings_tab_qt.h"

namespace tarabuk {

class RuleListPanel : public QWidget {
  Q_OBJECT
 public:
  explicit RuleListPanel(SettingsContext& context, QWidget* parent = nullptr);

  void showModel();
  void collect(SettingsSelection& s) const;
  void showButtons(const SettingsButtons& b);

  QListWidget* list() const { return list_; }

 signals:
  void changed();

 private:
  SettingsModel& model() { return context_.editor.model(); }

  SettingsContext& context_;
  QListWidget* list_;
  QPushButton* add_;
  QPushButton* edit_;
  QPushButton* delete_;
  QPushButton* down_;
  QPushButton* up_;
  bool filling_ = false;
};

}  // namespace tarabuk
