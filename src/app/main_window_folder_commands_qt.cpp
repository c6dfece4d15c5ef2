// The two commands of the main window that go through the choose-folder
// dialog: moving the current discussion to another folder, and making the
// current unsorted post a discussion.
#include <algorithm>
#include <optional>
#include <string>

#include "app/main_window_qt.h"
#include "dialogs/choose_folder_dialog_qt.h"
#include "discussions/discussion_ops.h"
#include "views/view_filters.h"
#include "store/post_tables.h"

namespace tarabuk {
namespace {

// Shows the dialog in the create mode for one showing; it rests in the move
// mode, whatever ends the showing.
class CreateModeForOneShowing {
 public:
  explicit CreateModeForOneShowing(ChooseFolderDialog& dialog) : dialog_(dialog) {
    dialog_.setMode(ChooseFolderDialog::Mode::Create);
  }
  ~CreateModeForOneShowing() { dialog_.setMode(ChooseFolderDialog::Mode::Move); }
  CreateModeForOneShowing(const CreateModeForOneShowing&) = delete;
  CreateModeForOneShowing& operator=(const CreateModeForOneShowing&) = delete;

 private:
  ChooseFolderDialog& dialog_;
};

// The commands answer the row their list shows, never a record that left it.
bool hasCurrentRow(const TableCursor& table) { return ListShowsCurrent(table); }

// The folder of the current discussion, the dialog's first choice in both
// modes; none while the discussion list is empty.
std::optional<std::string> currentFolder(const TableCursor& sorted) {
  if (!hasCurrentRow(sorted)) return std::nullopt;
  return sorted.fieldText(post_field::kFolder);
}

}  // namespace

ChooseFolderDialog& MainWindow::folderDialog() {
  if (!folderDialog_) folderDialog_ = new ChooseFolderDialog(this);
  return *folderDialog_;
}

void MainWindow::moveDiscussion() {
  if (!hasCurrentRow(sorted_)) return;
  settings_.reload();
  ChooseFolderDialog& dialog = folderDialog();
  dialog.setMode(ChooseFolderDialog::Mode::Move);
  if (!dialog.choose(settings_.tree, currentFolder(sorted_), sorted_.fieldWidth(post_field::kFolder))) return;
  if (!hasCurrentRow(sorted_)) return;
  // A discussion moved out of the folder shown leaves the list at once.
  MoveDiscussion(sorted_, dialog.chosenFolder());
  sorted_.flush();
  listsChanged();
}

void MainWindow::createDiscussion() {
  if (!hasCurrentRow(unsorted_)) return;
  settings_.reload();
  ChooseFolderDialog& dialog = folderDialog();
  bool chosen = false;
  {
    CreateModeForOneShowing createMode(dialog);
    chosen = dialog.choose(settings_.tree, currentFolder(sorted_), sorted_.fieldWidth(post_field::kFolder));
  }
  if (!chosen || !hasCurrentRow(unsorted_)) return;
  // The post leaves the unsorted list; its discussion shows when it passes
  // the view of the discussion list. One that does not stays the cursor's
  // current record, so the list's row is made current again: its commands
  // must not act on a discussion the list does not show.
  const int shown = sorted_.currentPosition();
  MakeDiscussion(sorted_, unsorted_, dialog.chosenFolder());
  if (!hasCurrentRow(sorted_) && sorted_.recordCount() > 0)
    sorted_.moveTo(std::clamp(shown, 0, sorted_.recordCount() - 1));
  sorted_.flush();
  unsorted_.flush();
  listsChanged();
}

}  // namespace tarabuk
