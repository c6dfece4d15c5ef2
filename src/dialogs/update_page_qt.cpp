#include "dialogs/update_page_qt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "util/qt_text_qt.h"

namespace tarabuk {

UpdateDaysField::UpdateDaysField(QWidget* parent) : QSpinBox(parent) {
  setRange(3, 10);
  setSingleStep(1);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State UpdateDaysField::validate(QString& input, int& pos) const {
  const QValidator::State number = QSpinBox::validate(input, pos);
  // Anything may be typed; the text is normalised when the field is left.
  return number == QValidator::Acceptable ? number : QValidator::Intermediate;
}

void UpdateDaysField::fixup(QString& input) const {
  input = QString::number(UpdateDaysFromInput(fromQString(input)));
}

int UpdateDaysField::valueFromText(const QString& text) const { return UpdateDaysFromInput(fromQString(text)); }

UpdatePage::UpdatePage(SettingsContext& context, QWidget* parent) : SettingsTab(context, parent) {
  setObjectName(QStringLiteral("updatePage"));
  everything_ = new QCheckBox(QStringLiteral("Aktualizovať všetko"), this);
  everything_->setObjectName(QStringLiteral("updateEverything"));
  days_ = new UpdateDaysField(this);
  days_->setObjectName(QStringLiteral("updateDays"));

  auto* column = new QVBoxLayout(this);
  column->addWidget(NewText(QStringLiteral("Pri vytváraní diskusií sa najprv jednotlivé diskusie vytvárajú z nových "
                                           "(nezaradených) otázok a následne sa k nim priraďujú odpovede."),
                            this));
  column->addWidget(NewText(QStringLiteral("Tu môžete nastaviť, pri akých starých diskusiách ešte hľadať ďalšie "
                                           "príspevky. Treba si uvedomiť, ako najdlhšie sa môže viesť jedna diskusia, "
                                           "ale treba si uvedomiť aj to, ako často sa sťahujú nové príspevky "
                                           "konferencie."),
                            this));
  column->addWidget(NewText(QStringLiteral("Ak máte veľké resty v sťahovaní, alebo príspevky máte už dlhší čas v "
                                           "Outlooku a sťahujete ich z neho prvýkrát, zaškrtnite voľbu aktualizovať "
                                           "všetko."),
                            this));
  column->addWidget(everything_);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Aktualizovať diskusie, ktoré nie sú staršie ako"), this));
  row->addWidget(days_);
  row->addWidget(new QLabel(QStringLiteral("dní."), this));
  row->addStretch();
  column->addLayout(row);
  column->addStretch();

  connect(everything_, &QCheckBox::toggled, this, [this](bool on) {
    days_->setEnabled(!on);
    if (!filling()) model().updateEverything = on;
  });
  connect(days_, &QSpinBox::valueChanged, this, [this](int days) {
    if (!filling()) model().updateDays = days;
  });
}

void UpdatePage::fill() {
  everything_->setChecked(model().updateEverything);
  days_->setEnabled(!model().updateEverything);
  days_->setValue(model().updateDays);
}

void UpdatePage::finishEditing() {
  days_->interpretText();
  model().updateDays = days_->value();
}

}  // namespace tarabuk
