#pragma once
// The settings model: every user setting in memory for the whole run, and
// its two transfers to and from the settings file, reload and save. The
// settings dialog and the rule editor edit the fields directly; commands that
// depend on settings reload first, so they act on what is stored.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/folder_tree.h"
#include "settings/ini_file.h"

namespace tarabuk {

// Section and key names of the settings file, Windows-1250.
struct SettingsKeys {
  std::string applicationSection;    // "Aplikácia"
  std::string folderKey;             //   "Priečinok"
  std::string workWithOutlookKey;    //   "Pracovať s Outlookom"
  std::string versionKey;            //   "Verzia"
  std::string importFoldersSection;  // "Priečinky" (import folders)
  std::string replyPrefixesSection;  // "Detekcia odpovede" (reply prefixes)
  std::string cutAfterSection;       // "Odstrániť všetko za" (cut-after markers)
  std::string dropLineSection;       // "Odstrániť riadok za" (drop-line markers)
  std::string countKey;              //   "Počet", the count of a numbered list
  std::string rulesSection;          // "Pravidlá" (rules)
  std::string updateSection;         // "Aktualizácia diskusií"
  std::string youngerThanKey;        //   "mladších ako"
  std::string updateAllKey;          //   "všetko"
  std::string conferenceSection;     // "Tarabuk"
  std::string conferenceNameKey;     //   "Názov"
  std::string conferenceAddressKey;  //   "e-mail"
  std::string userSection;           // "Ja"
  std::string userNameKey;           //   "Moje meno"
  std::string userAddressKey;        //   "E-mail"
  std::string signatureKey;          //   "Môj podpis"

  // Keys of rule n in "Pravidlá": its name, enabled flag and details.
  static std::string ruleName(int n);     // "1", "2", ...
  static std::string ruleChecked(int n);  // "Checked " + n
  static std::string ruleSubject(int n);  // "Nadpis " + n, comma text
  static std::string ruleBody(int n);     // "Telo " + n, comma text
  static std::string ruleFolder(int n);   // "TreeView " + n, a folder name
};
const SettingsKeys& Keys();

struct SortingRule {
  std::string name;
  bool enabled = true;
  friend bool operator==(const SortingRule&, const SortingRule&) = default;
};

// Page indices of the settings dialog, hidden pages included.
enum SettingsPage : int {
  kPageImport = 0,
  kPageReplyEditing = 1,
  kPageReplyPrefixes = 2,
  kPageDiscussions = 3,
  kPageUpdate = 4,
  kPageTarabuk = 5,
  kPageOutlook = 6,
};

class SettingsModel;

// What the reload needs from the Outlook Express side.
class OutlookStore {
 public:
  virtual ~OutlookStore() = default;
  // The folder names of the store's folder index, or nullopt when it cannot
  // be read now.
  virtual std::optional<std::vector<std::string>> folderNames() = 0;
  // The Outlook-running check. It may switch model.workWithOutlook off and
  // apply the option, which reloads the model once more.
  virtual void runningCheck(SettingsModel& model) = 0;
};

class SettingsModel {
 public:
  // The settings file, the folder of the tree file, and the Outlook side;
  // without one (nullptr) the check does nothing and the store lists nothing.
  SettingsModel(std::filesystem::path settingsFile, std::filesystem::path treeFolder,
                OutlookStore* outlook = nullptr);

  void setOutlookStore(OutlookStore* outlook) { outlook_ = outlook; }
  IniFile& settingsFile() { return file_; }
  const std::filesystem::path& treeFolder() const { return treeFolder_; }

  // Replaces every field but the work-with-Outlook option by what is stored,
  // and sets the dialog state. Throws FolderTreeError when the tree file
  // cannot be loaded (the tree then holds the nodes read before the error).
  void reload();

  // Writes the model to the settings file and the tree to the tree file.
  // Throws IniFileError or FolderTreeError when a write is refused; what was
  // written before stays written.
  //
  // The import folders are written only while the work-with-Outlook option
  // is on and a reload has read them against the store; otherwise the
  // stored ones are left alone rather than wiped. Texts that reading would
  // change (edge blanks, enclosing quotes) are stored between double quotes;
  // reply prefixes always are. The signature is stored on one line between
  // double quotes: its line breaks as "\n" and backslashes as "\\" (a lone
  // CR as "\r"); any other backslash reads back as it is.
  void save();

  // Sets the work-with-Outlook option and writes it to the file at once.
  void storeWorkWithOutlook(bool on);

  // Whether a keyword list can be stored as comma text without losing items.
  static bool keywordsFit(const std::vector<std::string>& keywords);

  // --- the settings ---
  bool workWithOutlook = false;
  std::vector<std::string> importFolders;    // sorted by LessIgnoringCase
  std::vector<std::string> replyPrefixes;    // sorted by LessIgnoringCase
  std::vector<std::string> cutAfterMarkers;  // in the order of adding
  std::vector<std::string> dropLineMarkers;  // in the order of adding
  std::vector<SortingRule> rules;            // rule n is rules[n - 1]
  std::int32_t updateDays = 3;               // 3 to 10
  bool updateEverything = false;
  std::string conferenceName;
  std::string conferenceAddress;
  std::string ownName;
  std::string ownAddress;
  std::vector<std::string> signature;  // its lines; no lines when empty
  FolderTree tree;

  // --- state of the settings dialog, set by the reload ---
  bool importPageShown = false;
  int currentPage = kPageReplyPrefixes;
  // Store folders that are not import folders; sorted by LessIgnoringCase.
  std::vector<std::string> availableFolders;

 private:
  IniFile file_;
  std::filesystem::path treeFolder_;
  OutlookStore* outlook_;
  // The import folders came from the file through a reload with the store
  // listed, so writing them back loses nothing.
  bool importFoldersLoaded_ = false;
};

}  // namespace tarabuk
