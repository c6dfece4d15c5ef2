#pragma once
// The tab "Aktualizácia diskusií": the update-everything flag and the update
// days, with the texts that explain them.
#include <QSpinBox>

#include "dialogs/settings_tab_qt.h"

class QCheckBox;

namespace tarabuk {

// The number field of the update days: while it has the focus it takes any
// text; leaving it turns the text into the number at its start, brought into
// 3 to 10 (50 gives 10, a word 3).
class UpdateDaysField : public QSpinBox {
  Q_OBJECT
 public:
  explicit UpdateDaysField(QWidget* parent = nullptr);

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  int valueFromText(const QString& text) const override;
};

class UpdatePage : public SettingsTab {
  Q_OBJECT
 public:
  explicit UpdatePage(SettingsContext& context, QWidget* parent = nullptr);
  void finishEditing() override;

 protected:
  void fill() override;

 private:
  QCheckBox* everything_;
  UpdateDaysField* days_;
};

}  // namespace tarabuk
