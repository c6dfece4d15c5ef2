#include "platform/open_files_dialog_qt.h"

#include <QAbstractItemView>
#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QTreeView>
#include <algorithm>

#include "platform/remembered_folder.h"

namespace tarabuk {
namespace {

constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// The file list writes the sizes and dates of its files in the system's
// language; this one writes them as the rest of the program does.
class FileDetailsInTheDefaultLocale : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole) {
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QModelIndex source = mapToSource(index);
        if (index.column() == kDateColumn)
          return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        if (index.column() == kSizeColumn && !files->isDir(source))
          return QLocale().formattedDataSize(files->size(source));
      }
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// Qt sizes the columns of its list for English samples ("128.88 GB",
// "10/29/81 02:02PM"), which cut the Slovak captions and dates. Every column
// gets at least the width its caption needs, the date column that of the
// widest date and the kind column that of a text file's kind; a column the user widened in an earlier dialog stays wider.
void FitColumns(QFileDialog& dialog) {
  auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!list) return;
  QHeaderView* header = list->header();
  for (int column = 0; column < header->count(); ++column)
    header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
  const QString widestDate =
      QLocale().toString(QDateTime(QDate(2088, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
  // The text's margins in a cell, as the styles draw them.
  const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) +
                      2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  auto atLeast = [&](int column, const QString& text) {
    const int width = list->fontMetrics().horizontalAdvance(text) + margins;
    if (column < header->count() && header->sectionSize(column) < width) header->resizeSection(column, width);
  };
  atLeast(kDateColumn, widestDate);
  // The kind of the text files that the imports read.
  atLeast(kTypeColumn, QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment());
  // Room for the wider columns beside the names, without scrolling.
  int columns = list->frameWidth() * 2 + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  for (int column = 0; column < header->count(); ++column) columns += header->sectionSize(column);
  const int beside = dialog.sizeHint().width() - list->sizeHint().width();
  dialog.resize(std::max(dialog.width(), columns + beside), dialog.height());
}

// What every dialog of the program shares.
void Prepare(QFileDialog& dialog) {
  // The system's own dialog would speak the system's language.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new FileDetailsInTheDefaultLocale(&dialog));
  dialog.setSizeGripEnabled(true);
}

}  // namespace

std::vector<std::filesystem::path> ChooseFilesToOpen(QWidget* parent, const QString& title,
                                                     const QStringList& nameFilters, RememberedFolder& folder,
                                                     const QString& folderButton) {
  QFileDialog dialog(parent, title);
  Prepare(dialog);
  dialog.setNameFilters(nameFilters);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (const auto start = folder.folder(); !start.empty()) dialog.setDirectory(QString::fromStdString(start.string()));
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
  FitColumns(dialog);
  std::vector<std::filesystem::path> files;
  if (dialog.exec() != QDialog::Accepted) return files;
  const QStringList chosenFiles = dialog.selectedFiles();
  for (const QString& f : chosenFolders.isEmpty() ? chosenFiles : chosenFolders) files.emplace_back(f.toStdString());
  if (files.empty()) return files;
  // A name typed with its folder leaves the dialog's own folder where it was.
  folder.remember(chosenFolders.isEmpty() ? QFileInfo(chosenFiles.front()).absolutePath().toStdString()
                                          : dialog.directory().absolutePath().toStdString());
  return files;
}

QString ChooseExistingFolder(QWidget* parent, const QString& title, const QString& start) {
  QFileDialog dialog(parent, title, start.isEmpty() ? QDir::homePath() : start);
  Prepare(dialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  FitColumns(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace tarabuk
