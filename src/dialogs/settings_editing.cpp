#include "dialogs/settings_editing.h"

#include <algorithm>

#include "dialogs/rule_editing.h"

#include "import/dbx_reader.h"
#include "import/outlook_work.h"
#include "import/store_root.h"
#include "platform/file_path.h"
#include "platform/registry_file.h"
#include "platform/user_messages.h"
#include "settings/folder_names.h"
#include "store/text_order.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {

namespace {

bool InRange(std::size_t index, const std::vector<std::string>& items) { return index < items.size(); }

void MoveBetween(std::vector<std::string>& from, std::size_t index, std::vector<std::string>& to) {
  if (!InRange(index, from)) return;
  std::string item = std::move(from[index]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(index));
  InsertSortedIgnoringCase(to, std::move(item));
}

void RemoveAt(std::vector<std::string>& items, std::size_t index) {
  if (InRange(index, items)) items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

bool IsLevelChar(char c) { return c == ' ' || c == '\t'; }

bool NameLeft(std::string_view typed) {
  return std::any_of(typed.begin(), typed.end(), [](char c) { return !IsLevelChar(c); });
}

const char* const kStoreKey = "\\Software\\Microsoft\\Outlook Express";

}  // namespace

bool HoldsText(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
}

std::string ReplyPrefixFromInput(std::string_view typed) { return TrimRight(UpperCaseCE(typed)); }

std::int32_t UpdateDaysFromInput(std::string_view typed) {
  return std::clamp(TextToInt(Trim(typed)), 3, 10);
}

SettingsButtons SettingsButtonStates(const SettingsSelection& s) {
  SettingsButtons b;
  b.removeImportFolder = s.importFolder >= 0;
  b.addImportFolder = s.availableFolder >= 0;
  b.addReplyPrefix = HoldsText(s.replyPrefixField);
  // A lone blank is a marker of its own here.
  b.addCutAfterMarker = !s.cutAfterField.empty();
  b.addDropLineMarker = HoldsText(s.dropLineField);
  b.removeReplyPrefix = s.replyPrefix >= 0;
  b.removeCutAfterMarker = s.cutAfterMarker >= 0;
  b.removeDropLineMarker = s.dropLineMarker >= 0;
  b.addFolder = HoldsText(s.folderNameField);
  b.addSubFolder = b.addFolder && s.folderSelected;
  b.removeFolder = s.folderSelected;
  const bool rule = s.rule >= 0 && s.rule < s.ruleCount;
  b.editRule = rule;
  b.deleteRule = rule;
  b.moveRuleDown = rule && s.rule + 1 < s.ruleCount;
  b.moveRuleUp = rule && s.rule > 0;
  return b;
}

SettingsEditor::SettingsEditor(SettingsModel& model, UserMessages& messages)
    : model_(model), messages_(messages) {}

void SettingsEditor::addImportFolder(std::size_t availableIndex) {
  MoveBetween(model_.availableFolders, availableIndex, model_.importFolders);
}

void SettingsEditor::removeImportFolder(std::size_t importIndex) {
  MoveBetween(model_.importFolders, importIndex, model_.availableFolders);
}

bool SettingsEditor::addReplyPrefix(std::string_view typed) {
  std::string prefix = ReplyPrefixFromInput(typed);
  if (prefix.empty()) return false;
  InsertSortedIgnoringCase(model_.replyPrefixes, std::move(prefix));
  return true;
}

void SettingsEditor::removeReplyPrefix(std::size_t index) { RemoveAt(model_.replyPrefixes, index); }

bool SettingsEditor::addCutAfterMarker(std::string_view typed) {
  if (typed.empty()) return false;
  model_.cutAfterMarkers.emplace_back(typed);
  return true;
}

void SettingsEditor::removeCutAfterMarker(std::size_t index) { RemoveAt(model_.cutAfterMarkers, index); }

bool SettingsEditor::addDropLineMarker(std::string_view typed) {
  std::string marker = TrimRight(typed);
  if (marker.empty()) return false;
  model_.dropLineMarkers.push_back(std::move(marker));
  return true;
}

void SettingsEditor::removeDropLineMarker(std::size_t index) { RemoveAt(model_.dropLineMarkers, index); }

void SettingsEditor::reload() {
  removals_.forget();
  model_.reload();
}

void SettingsEditor::save() { removals_.save(model_); }

std::optional<std::string> SettingsEditor::newFolderName(std::string_view typed) {
  if (!NameLeft(typed)) return std::nullopt;
  // As the tree keeps it.
  const std::string name(typed.substr(typed.find_first_not_of(" \t")));
  if (const FolderNode* other = FolderNameClash(model_.tree, name)) {
    const std::string width = IntToText(static_cast<std::int32_t>(kFolderNameWidth));
    messages_.warning(W("Názov „") + name + W("“ sa v prvých ") + width +
                      W(" znakoch zhoduje s položkou „") + other->text() +
                      W("“.\rDiskusie si pamätajú len prvých ") + width +
                      W(" znakov názvu položky a veľké a malé písmená nerozlišujú, takže by obe položky "
                        "ukazovali tie isté diskusie.\rZvoľte názov, ktorý sa od ostatných líši už v prvých ") +
                      width + W(" znakoch."));
    return std::nullopt;
  }
  return name;
}

FolderNode* SettingsEditor::addFolder(FolderNode* selected, std::string_view typed) {
  const auto name = newFolderName(typed);
  if (!name) return nullptr;
  return &model_.tree.addSibling(selected, *name);
}

FolderNode* SettingsEditor::addSubFolder(FolderNode& selected, std::string_view typed) {
  const auto name = newFolderName(typed);
  if (!name) return nullptr;
  return &model_.tree.addChild(selected, *name);
}

bool SettingsEditor::removeFolder(FolderNode& node) {
  std::vector<std::string> ruleFolders;
  for (std::size_t i = 0; i < model_.rules.size(); ++i)
    ruleFolders.push_back(ReadRuleDetails(model_.settingsFile(), static_cast<int>(i) + 1).folder);
  const FolderRemoval removal = removals_.plan(model_.tree, node, model_.rules, ruleFolders);
  if (!messages_.question(FolderRemovalQuestion(removal))) return false;
  for (const auto& rule : removal.rules) model_.rules[rule.index].enabled = false;
  removals_.note(removal);
  model_.tree.remove(node);
  return true;
}

void SettingsEditor::switchWorkWithOutlook(bool on, OutlookWork& outlook) {
  save();
  model_.workWithOutlook = on;
  outlook.apply(model_);
}

std::string StoreFolderText(const RegistryFile& registry) { return ReadStoreRoot(registry); }

bool ChooseStoreFolder(RegistryFile& registry, const std::string& folder, UserMessages& messages) {
  if (folder.empty() || !FindFile(NativePath(cp1250ToUtf8(folder)), kFolderIndexName)) {
    messages.warning(W("V priečinku ") + folder +
                     W(" nie je súbor folders.dbx.\rVyberte priečinok, v ktorom má Outlook uloženú poštu."));
    return false;
  }
  registry.writeString(kStoreKey, "Store Root", folder);
  return true;
}

}  // namespace tarabuk
