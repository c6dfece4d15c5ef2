#include "platform/open_files_dialog_qt.h"

#include <QDateTime>
#include <QFileDialog>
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
                                                     const QStringList& nameFilters, QString& folder) {
  QFileDialog dialog(parent, title);
  // The system's own dialog would speak the system's language.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new FileDatesInTheDefaultLocale(&dialog));
  dialog.setNameFilters(nameFilters);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  std::vector<std::filesystem::path> files;
  if (dialog.exec() != QDialog::Accepted) return files;
  for (const QString& f : dialog.selectedFiles()) files.emplace_back(f.toStdString());
  if (!files.empty()) folder = dialog.directory().absolutePath();
  return files;
}

}  // namespace tarabuk
