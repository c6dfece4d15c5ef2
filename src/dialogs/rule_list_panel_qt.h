#pragma once
// The sorting rules on the tab "Diskusie": one line per rule with a check box
// for its enabled flag, "Pridať", "Upraviť", "Odstrániť" above the list and
// "Dolu", "Hore" below it.
#include <functional>
#include <memory>

#include "dialogs/rule_editing.h"
#include "dialogs/settings_tab_qt.h"

namespace tarabuk {

class RuleEditor;

class RuleListPanel : public QWidget {
  Q_OBJECT
 public:
  explicit RuleListPanel(SettingsContext& context, QWidget* parent = nullptr);
  ~RuleListPanel() override;

  void showModel();
  void collect(SettingsSelection& s) const;
  void showButtons(const SettingsButtons& b);

  QListWidget* list() const { return list_; }
  // The rule editor, made once and reused.
  RuleEditor& editor();
  // Shows the prepared editor; true when it closed with OK. The default
  // shows it modally.
  std::function<bool(RuleEditor&)> runEditor;

 signals:
  void changed();

 private:
  SettingsModel& model() { return context_.editor.model(); }
  void addRule();
  void editRule();
  void deleteRule();
  void moveRule(bool down);
  // The list shown again, with the rule at row selected (-1: none).
  void changedTo(int row);

  SettingsContext& context_;
  RuleListEditor rules_;
  std::unique_ptr<RuleEditor> editor_;
  QListWidget* list_;
  QPushButton* add_;
  QPushButton* edit_;
  QPushButton* delete_;
  QPushButton* down_;
  QPushButton* up_;
  bool filling_ = false;
};

}  // namespace tarabuk
