#pragma once
// The tab "Tarabuk": the conference's name and address, the user's own name
// and address, and the signature.
#include "dialogs/settings_tab_qt.h"

class QLineEdit;
class QPlainTextEdit;

namespace tarabuk {

class ConferencePage : public SettingsTab {
  Q_OBJECT
 public:
  explicit ConferencePage(SettingsContext& context, QWidget* parent = nullptr);

 protected:
  void fill() override;

 private:
  QLineEdit* newField(const QString& name, std::string SettingsModel::*field);

  QLineEdit* conferenceName_;
  QLineEdit* conferenceAddress_;
  QLineEdit* ownName_;
  QLineEdit* ownAddress_;
  QPlainTextEdit* signature_;
};

}  // namespace tarabuk
