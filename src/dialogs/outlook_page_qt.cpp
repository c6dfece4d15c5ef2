#include "dialogs/outlook_page_qt.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/open_files_dialog_qt.h"
#include "platform/registry_file.h"
#include "platform/user_messages.h"
#include "util/cp1250.h"
#include "util/qt_text_qt.h"

namespace tarabuk {

OutlookPage::OutlookPage(SettingsContext& context, QWidget* parent) : SettingsTab(context, parent) {
  setObjectName(QStringLiteral("outlookPage"));
  workWithOutlook_ = new QCheckBox(QStringLiteral("Pracovať s Outlookom."), this);
  workWithOutlook_->setObjectName(QStringLiteral("workWithOutlook"));
  storeFolder_ = new QLineEdit(this);
  storeFolder_->setObjectName(QStringLiteral("storeFolder"));
  storeFolder_->setReadOnly(true);
  QPushButton* change = NewButton(QStringLiteral("Zmeniť..."), QStringLiteral("changeStoreFolder"), this);
  chooseFolder = [this](const QString& current) {
    return ChooseExistingFolder(this, QStringLiteral("Priečinok Outlooku"), current);
  };

  auto* column = new QVBoxLayout(this);
  column->addWidget(NewText(QStringLiteral("Pokiaľ nepoužívate na svojom počítači Outlook, alebo máte Outlook, ktorý "
                                           "táto verzia nepodporuje, vypnite si funkciu Pracovať s Outlookom."),
                            this));
  column->addWidget(NewText(QStringLiteral("Teda ak nemôžete priamo čítať príspevky z prehliadača pošty, exportujte "
                                           "príspevky do txt súboru a následne ich sem načítajte."),
                            this));
  column->addWidget(workWithOutlook_);
  column->addSpacing(8);
  column->addWidget(new QLabel(QStringLiteral("Priečinok Outlooku:"), this));
  auto* row = new QHBoxLayout;
  row->addWidget(storeFolder_, 1);
  row->addWidget(change);
  column->addLayout(row);
  column->addStretch();

  // clicked, not toggled: only the user's switch applies the option.
  connect(workWithOutlook_, &QCheckBox::clicked, this, [this](bool on) { workWithOutlookClicked(on); });
  connect(change, &QPushButton::clicked, this, [this] { changeStoreFolder(); });
}

void OutlookPage::fill() {
  workWithOutlook_->setChecked(model().workWithOutlook);
  storeFolder_->setText(toQString(StoreFolderText(context_.registry)));
}

void OutlookPage::workWithOutlookClicked(bool on) {
  guarded([&] { editor().switchWorkWithOutlook(on, context_.outlook); });
  // The check may have switched the option off again.
  emit modelReloaded();
}

bool OutlookPage::chooseStoreFolder() {
  const QString chosen = chooseFolder ? chooseFolder(storeFolder_->text()) : QString();
  if (chosen.isEmpty()) return false;
  const QString folder = QDir::toNativeSeparators(chosen);
  const std::string stored = fromQString(folder);
  if (toQString(stored) != folder) {
    context_.messages.warning(W("Názov priečinka ") + stored +
                              W(" obsahuje znaky, ktoré sa nedajú uložiť v kódovaní Windows-1250."));
    return false;
  }
  if (!ChooseStoreFolder(context_.registry, stored, context_.messages)) return false;
  storeFolder_->setText(folder);
  return true;
}

void OutlookPage::changeStoreFolder() {
  guarded([&] {
    if (!chooseStoreFolder()) return;
    // A new store has other folders: with the option on, what the dialog
    // holds is kept and the lists of "Import" are read from the new store.
    if (model().workWithOutlook) {
      model().save();
      model().reload();
      model().currentPage = kPageOutlook;
      emit modelReloaded();
    }
  });
}

}  // namespace tarabuk
