#pragma once
// The tab "Import": the Outlook Express folders whose posts are imported
// (left) and the store's other folders (right), with the buttons that move a
// folder between them.
#include "dialogs/settings_tab_qt.h"

namespace tarabuk {

class ImportPage : public SettingsTab {
  Q_OBJECT
 public:
  explicit ImportPage(SettingsContext& context, QWidget* parent = nullptr);
  void collect(SettingsSelection& s) const override;
  void showButtons(const SettingsButtons& b) override;

 protected:
  void fill() override;

 private:
  QListWidget* importFolders_;
  QListWidget* availableFolders_;
  QPushButton* add_;
  QPushButton* remove_;
};

}  // namespace tarabuk
