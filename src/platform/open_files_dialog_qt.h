#pragma once
// The open dialog of the imports: several existing files, resizable, in
// Slovak with the files' dates in the Slovak format, opening in the folder
// where files were last chosen.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

class QWidget;

namespace tarabuk {

// The chosen files; none when the user cancels. folder is where the dialog
// opens (empty: the working folder) and, once files are chosen, the folder
// they were chosen in.
std::vector<std::filesystem::path> ChooseFilesToOpen(QWidget* parent, const QString& title,
                                                     const QStringList& nameFilters, QString& folder);

}  // namespace tarabuk
