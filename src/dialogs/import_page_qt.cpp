#include "dialogs/import_page_qt.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarabuk {

ImportPage::ImportPage(SettingsContext& context, QWidget* parent) : SettingsTab(context, parent) {
  setObjectName(QStringLiteral("importPage"));
  importFolders_ = new QListWidget(this);
  importFolders_->setObjectName(QStringLiteral("importFolders"));
  availableFolders_ = new QListWidget(this);
  availableFolders_->setObjectName(QStringLiteral("availableFolders"));
  add_ = NewButton(QStringLiteral("Pridať"), QStringLiteral("addImportFolder"), this);
  remove_ = NewButton(QStringLiteral("Odstrániť"), QStringLiteral("removeImportFolder"), this);

  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add_);
  buttons->addWidget(remove_);
  buttons->addStretch();
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Pošta z konferencie je v priečinkoch:"), this), 0, 0, 1, 3);
  grid->addWidget(importFolders_, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->addWidget(availableFolders_, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);

  for (QListWidget* list : {importFolders_, availableFolders_})
    connect(list, &QListWidget::itemSelectionChanged, this, &SettingsTab::changed);
  connect(add_, &QPushButton::clicked, this, [this] {
    const int row = SelectedRow(availableFolders_);
    if (row < 0) return;
    editor().addImportFolder(static_cast<std::size_t>(row));
    showModel();
    emit changed();
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    const int row = SelectedRow(importFolders_);
    if (row < 0) return;
    editor().removeImportFolder(static_cast<std::size_t>(row));
    showModel();
    emit changed();
  });
}

void ImportPage::fill() {
  FillList(importFolders_, model().importFolders);
  FillList(availableFolders_, model().availableFolders);
}

void ImportPage::collect(SettingsSelection& s) const {
  s.importFolder = SelectedRow(importFolders_);
  s.availableFolder = SelectedRow(availableFolders_);
}

void ImportPage::showButtons(const SettingsButtons& b) {
  add_->setEnabled(b.addImportFolder);
  remove_->setEnabled(b.removeImportFolder);
}

}  // namespace tarabuk
