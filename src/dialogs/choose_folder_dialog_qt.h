#pragma once
// "Priečinky s diskusiami": one discussion folder picked from the user's
// tree, for moving a discussion there or for making a post a discussion in
// it. The dialog lives for the whole run; it rests in the move mode.
#include <QDialog>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace tarabuk {

class FolderTree;

class ChooseFolderDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { Move, Create };
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 118;

  explicit ChooseFolderDialog(QWidget* parent = nullptr);

  // The prompt says what "Ok" will do.
  void setMode(Mode mode);
  Mode mode() const { return mode_; }

  // Offers every folder of folders once, starts on the one the current
  // discussion is filed under (currentFolder, none without a current
  // discussion; DISKUSIA holds folderWidth characters), and waits for the
  // user. True when the user chose "Ok".
  bool choose(const FolderTree& folders, const std::optional<std::string>& currentFolder, int folderWidth);
  // The folder picked, Windows-1250; empty when none is.
  std::string chosenFolder() const;

  QLabel* prompt() const { return prompt_; }
  QComboBox* folderList() const { return folderList_; }
  QPushButton* okButton() const { return ok_; }

 private:
  Mode mode_ = Mode::Move;
  QLabel* prompt_;
  QComboBox* folderList_;
  QPushButton* ok_;
};

}  // namespace tarabuk
