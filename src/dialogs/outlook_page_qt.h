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

  // "Zmeniť..." without what follows in the dialog: asks for the store
  // folder and stores it in the registry when it holds a folder index (a
  // warning box says when it does not); whether one was stored. The start
  // asks here for a store folder that was never set.
  bool chooseStoreFolder();

 protected:
  void fill() override;

 private:
  void workWithOutlookClicked(bool on);
  void changeStoreFolder();

  QCheckBox* workWithOutlook_;
  QLineEdit* storeFolder_;
};

}  // namespace tarabuk
