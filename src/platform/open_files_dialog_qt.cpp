#include "platform/open_files_dialog_qt.h"

#include <QDateTime>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace tarabuk {
namespace {

// The file list writes the dates of its files in the system's language;
// this one writes them as the rest of the program does.
class FileDatesInTheDefaultLocale : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    constexpr int kDateColumn = 3;
    if (role == Qt::DisplayRole && index.column() == kDateColumn) {
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
        return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

std::vector<std::filesystem::path> ChooseFilesToOpen(QWidget* parent, const QString& title,
                                                     const QStringList& nameFilters, QString& folder,
                                                     const QString& folderButton) {
  QFileDialog dialog(parent, title);
  // The system's own dialog would speak the system's language.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new FileDatesInTheDefaultLocale(&dialog));
  dialog.setNameFilters(nameFilters);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  // The dialog opens a folder that the user picks instead of choosing it:
  // a button beside its own chooses folders.
  QStringList chosenFolders;
  if (!folderButton.isEmpty()) {
    auto* button = new QPushButton(folderButton, &dialog);
    button->setObjectName(QString::fromLatin1(kChooseFolderButtonName));
    button->setAutoDefault(false);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
      buttons->addButton(button, QDialogButtonBox::ActionRole);
    QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
      // The list and the details view share their selection.
      if (auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView")))
        if (auto* selection = view->selectionModel())
          for (const QModelIndex& row : selection->selectedRows()) {
            const QFileInfo info(row.data(QFileSystemModel::FilePathRole).toString());
            if (info.isDir()) chosenFolders << info.absoluteFilePath();
          }
      if (chosenFolders.isEmpty()) chosenFolders << dialog.directory().absolutePath();
      static_cast<QDialog&>(dialog).done(QDialog::Accepted);
    });
  }
  std::vector<std::filesystem::path> files;
  if (dialog.exec() != QDialog::Accepted) return files;
  for (const QString& f : chosenFolders.isEmpty() ? dialog.selectedFiles() : chosenFolders)
    files.emplace_back(f.toStdString());
  if (!files.empty()) folder = dialog.directory().absolutePath();
  return files;
}

}  // namespace tarabuk
