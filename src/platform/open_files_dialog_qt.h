#pragma once
// The file dialogs of the program: Qt's own dialog rather than the system's,
// so that it speaks Slovak, with the files' sizes and dates in the Slovak
// format and the columns of its list wide enough for their captions. The
// imports' dialog chooses several existing files, is resizable and opens
// where files were last chosen.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

class QWidget;

namespace tarabuk {

class RememberedFolder;

// The chosen files; none when the user cancels. The dialog opens in `folder`
// (never remembered: the working folder) and, once files are chosen, folder
// remembers the folder they lie in, also when a full path was typed. With
// folderButton, a button of that caption chooses the folders selected in the
// list, or the folder shown when none is (a mail folder that keeps a file
// per message); folder then remembers the folder they were chosen in.
std::vector<std::filesystem::path> ChooseFilesToOpen(QWidget* parent, const QString& title,
                                                     const QStringList& nameFilters, RememberedFolder& folder,
                                                     const QString& folderButton = {});

// An existing folder, chosen in the same dialog, starting in `start` (empty:
// the home folder); empty when the user cancels.
QString ChooseExistingFolder(QWidget* parent, const QString& title, const QString& start);

// The object name of that button, for the tests.
inline constexpr const char* kChooseFolderButtonName = "chooseFolderButton";

}  // namespace tarabuk
