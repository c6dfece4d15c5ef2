#include "dialogs/conference_page_qt.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "util/qt_text_qt.h"

namespace tarabuk {

namespace {

std::vector<std::string> Lines(const QString& text) {
  std::vector<std::string> lines;
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(fromQString(line));
  return lines;
}

QString Joined(const std::vector<std::string>& lines) {
  QStringList out;
  for (const auto& line : lines) out << toQString(line);
  return out.join(QLatin1Char('\n'));
}

}  // namespace

QLineEdit* ConferencePage::newField(const QString& name, std::string SettingsModel::*field) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
    if (!filling()) model().*field = fromQString(text);
  });
  return edit;
}

ConferencePage::ConferencePage(SettingsContext& context, QWidget* parent) : SettingsTab(context, parent) {
  setObjectName(QStringLiteral("conferencePage"));
  conferenceName_ = newField(QStringLiteral("conferenceName"), &SettingsModel::conferenceName);
  conferenceAddress_ = newField(QStringLiteral("conferenceAddress"), &SettingsModel::conferenceAddress);
  ownName_ = newField(QStringLiteral("ownName"), &SettingsModel::ownName);
  ownAddress_ = newField(QStringLiteral("ownAddress"), &SettingsModel::ownAddress);
  signature_ = new QPlainTextEdit(this);
  signature_->setObjectName(QStringLiteral("signature"));
  signature_->setTabChangesFocus(true);
  connect(signature_, &QPlainTextEdit::textChanged, this, [this] {
    if (!filling()) model().signature = Lines(signature_->toPlainText());
  });

  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Názov konferencie:"), conferenceName_);
  form->addRow(QStringLiteral("E-mail konferencie:"), conferenceAddress_);
  form->addRow(QStringLiteral("Moje meno:"), ownName_);
  form->addRow(QStringLiteral("Môj e-mail:"), ownAddress_);
  form->addRow(QStringLiteral("Vložiť do môjho príspevku:"), signature_);
}

void ConferencePage::fill() {
  conferenceName_->setText(toQString(model().conferenceName));
  conferenceAddress_->setText(toQString(model().conferenceAddress));
  ownName_->setText(toQString(model().ownName));
  ownAddress_->setText(toQString(model().ownAddress));
  signature_->setPlainText(Joined(model().signature));
}

}  // namespace tarabuk
