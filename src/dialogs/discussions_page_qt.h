#pragma once
// The tab "Diskusie": the discussion-folder tree with its name field and
// buttons on the left, the sorting rules on the right.
#include "dialogs/settings_tab_qt.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarabuk {

class FolderNode;
class RuleListPanel;

class DiscussionsPage : public SettingsTab {
  Q_OBJECT
 public:
  explicit DiscussionsPage(SettingsContext& context, QWidget* parent = nullptr);
  void collect(SettingsSelection& s) const override;
  void showButtons(const SettingsButtons& b) override;

  RuleListPanel* rules() const { return rules_; }

 protected:
  void fill() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FolderNode* selectedNode() const;
  QTreeWidgetItem* newItem(FolderNode& node, QTreeWidgetItem* parent, int index);
  void addFolder();
  void addSubFolder();
  void removeFolder();

  QTreeWidget* tree_;
  QLineEdit* name_;
  QPushButton* addFolder_;
  QPushButton* addSubFolder_;
  QPushButton* removeFolder_;
  RuleListPanel* rules_;
};

}  // namespace tarabuk
