#pragma once
// What the buttons of the settings dialog do to the settings model, and when
// they are enabled. The dialog only reads its controls into a selection and
// shows the results; everything a button changes is changed here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/folder_removal_editing.h"
#include "settings/settings_model.h"

namespace tarabuk {

class FolderDiscussions;
class OutlookWork;
class RegistryFile;
class UserMessages;

// A field holds text when it holds a character above the blank.
bool HoldsText(std::string_view text);

// A reply prefix as typed, the way it is kept: upper-cased (UpperCaseCE),
// trailing characters up to the blank dropped, leading blanks kept.
std::string ReplyPrefixFromInput(std::string_view typed);

// The update days for what the number field holds when the focus leaves it:
// the whole number at the start of the trimmed text (0 without one), brought
// into 3 to 10.
std::int32_t UpdateDaysFromInput(std::string_view typed);

// What the dialog's controls hold and have selected, as the enabled states
// depend on it. Indices count from 0; -1 is no selection.
struct SettingsSelection {
  int importFolder = -1;
  int availableFolder = -1;
  int replyPrefix = -1;
  int cutAfterMarker = -1;
  int dropLineMarker = -1;
  bool folderSelected = false;
  int rule = -1;
  int ruleCount = 0;
  std::string replyPrefixField;
  std::string cutAfterField;
  std::string dropLineField;
  std::string folderNameField;
};

struct SettingsButtons {
  bool addImportFolder = false;
  bool removeImportFolder = false;
  bool addReplyPrefix = false;
  bool removeReplyPrefix = false;
  bool addCutAfterMarker = false;
  bool removeCutAfterMarker = false;
  bool addDropLineMarker = false;
  bool removeDropLineMarker = false;
  bool addFolder = false;
  bool addSubFolder = false;
  bool removeFolder = false;
  bool editRule = false;
  bool deleteRule = false;
  bool moveRuleDown = false;
  bool moveRuleUp = false;
  friend bool operator==(const SettingsButtons&, const SettingsButtons&) = default;
};

SettingsButtons SettingsButtonStates(const SettingsSelection& s);

// The handlers of the dialog's lists, the folder tree and the option, on
// the model. Indices out of range change nothing.
class SettingsEditor {
 public:
  SettingsEditor(SettingsModel& model, UserMessages& messages);

  SettingsModel& model() { return model_; }
  // The discussions that removed folders hold and move; none without.
  void setFolderDiscussions(FolderDiscussions* discussions) { removals_.setDiscussions(discussions); }

  // The model from the settings file, dropping what the dialog held.
  void reload();
  // The model to the settings file and the tree file, with the moves of
  // the discussions of removed folders (folder_removal_editing.h).
  void save();

  // "Import": an available folder to the import folders and back; both
  // lists stay sorted.
  void addImportFolder(std::size_t availableIndex);
  void removeImportFolder(std::size_t importIndex);

  // Reply prefixes: added as ReplyPrefixFromInput gives them, sorted in,
  // repeats allowed. Returns false when nothing is left to add.
  bool addReplyPrefix(std::string_view typed);
  void removeReplyPrefix(std::size_t index);

  // Cut-after markers exactly as typed, drop-line markers without trailing
  // blanks; both at the end of their list.
  bool addCutAfterMarker(std::string_view typed);
  void removeCutAfterMarker(std::size_t index);
  bool addDropLineMarker(std::string_view typed);
  void removeDropLineMarker(std::size_t index);

  // The folder tree. A name loses its leading blanks and TABs, which the
  // tree file would read as levels; a name that is empty then is not added
  // (nullptr). Nor is one whose first 20 characters select the discussions
  // of another folder (folder_names.h): a warning box says why. A folder
  // goes after the last sibling of the selected one, or last among the
  // roots without a selection; a sub-folder last under the selected one.
  FolderNode* addFolder(FolderNode* selected, std::string_view typed);
  FolderNode* addSubFolder(FolderNode& selected, std::string_view typed);
  // Asks "Odstrániť položku diskusií?", saying how many discussions the
  // branch holds, where they go and which rules are turned off; on Yes
  // removes the node with its branch, turns those rules off, and returns
  // true. The discussions move when the model is saved.
  bool removeFolder(FolderNode& node);

  // Switching "Pracovať s Outlookom.": what the dialog holds is saved first,
  // so that the reload of applying the option gives it back; then the option
  // is applied (written, checked, the commands shown or hidden, the model
  // reloaded, "Outlook" made current).
  void switchWorkWithOutlook(bool on, OutlookWork& outlook);

 private:
  // The name a new folder may have; nothing, after the warning, when none.
  std::optional<std::string> newFolderName(std::string_view typed);

  SettingsModel& model_;
  UserMessages& messages_;
  FolderRemovals removals_;
};

// The Outlook Express store folder as the registry names it, for showing.
std::string StoreFolderText(const RegistryFile& registry);

// Sets the store folder (native path, Windows-1250) in the registry, where
// the Outlook import reads it. A folder without a folder index
// ("folders.dbx", any letter case) gets a warning box and is not stored;
// returns whether it was stored.
bool ChooseStoreFolder(RegistryFile& registry, const std::string& folder, UserMessages& messages);

}  // namespace tarabuk
