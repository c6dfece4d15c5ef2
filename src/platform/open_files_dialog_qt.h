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
// they were chosen in. With folderButton, a button of that caption chooses
// the folders selected in the list, or the folder shown when none is (a
// mail folder that keeps a file per message).
std::vector<std::filesystem::path> ChooseFilesToOpen(QWidget* parent, const QString& title,
                                                     const QStringList& nameFilters, QString& folder,
                                                     const QString& folderButton = {});

// The object name of that button, for the tests.
inline constexpr const char* kChooseFolderButtonName = "chooseFolderButton";

}  // namespace tarabuk
