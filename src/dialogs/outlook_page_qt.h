#pragma once
// The tab "Outlook": the work-with-Outlook option, and the folder of the
// Outlook Express store, which a store copied from Windows needs.
#include <functional>

#include "dialogs/settings_tab_qt.h"

class QCheckBox;
class QLineEdit;

namespace tarabuk {

class OutlookPage : public SettingsTab {
  Q_OBJECT
 public:
  explicit OutlookPage(SettingsContext& context, QWidget* parent = nullptr);

  // Asks for the store folder; an empty text when the user cancels. The
  // default is the folder chooser.
  std::function<QString(const QString& current)> chooseFolder;

 protected:
  void fill() override;

 private:
  void workWithOutlookClicked(bool on);
  void changeStoreFolder();

  QCheckBox* workWithOutlook_;
  QLineEdit* storeFolder_;
};

}  // namespace tarabuk
