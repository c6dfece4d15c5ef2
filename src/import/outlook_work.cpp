#include "import/outlook_work.h"

#include "import/dbx_reader.h"
#include "import/store_root.h"
#include "store/store_error.h"
#include "util/cp1250.h"
#include "platform/registry_file.h"
#include "platform/user_messages.h"

namespace tarabuk {

OutlookWork::OutlookWork(const RegistryFile& registry, UserMessages& messages)
    : registry_(registry), messages_(messages) {}

std::string OutlookWork::storeRoot() const { return ReadStoreRoot(registry_); }

bool OutlookWork::folderIndexReadable() const {
  return ReadStoreFile(storeRoot(), kFolderIndexName).has_value();
}

std::optional<std::vector<std::string>> OutlookWork::folderNames() {
  const auto list = ReadStoreFile(storeRoot(), kFolderIndexName);
  if (!list) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& f : list->folders) names.push_back(f.name);
  return names;
}

bool OutlookWork::askForStoreFolder(SettingsModel& model) {
  while (storeRoot().empty()) {
    if (!messages_.question(W("Nie je nastavený priečinok, v ktorom má Outlook uloženú poštu (súbor folders.dbx).\r"
                              "Chcete ho vybrať teraz?\r\r"
                              "Ak nie, práca s Outlookom sa vypne. Zapnúť ju môžete v nastaveniach programu, "
                              "na karte Outlook."))) {
      model.workWithOutlook = false;
      apply(model);
      return false;
    }
    chooseStoreFolder();
  }
  return true;
}

void OutlookWork::runningCheck(SettingsModel& model) {
  if (!model.workWithOutlook || folderIndexReadable()) return;
  // A first run on a machine without Outlook Express, or a store folder not
  // chosen yet: warning that Outlook is running would be wrong at every
  // start.
  if (mayAsk && chooseStoreFolder && storeRoot().empty()) {
    if (!askForStoreFolder(model) || folderIndexReadable()) return;
  }
  if (!mayAsk)
    throw OutlookUnreadable(W("Zoznam priečinkov Outlooku sa nedá prečítať (") + PathText(StoreFilePath(storeRoot(), kFolderIndexName).string()) +
                            W("): Outlook je zapnutý, alebo priečinok Outlooku v nastaveniach nie je správny. "
                              "Zatvorte Outlook alebo prácu s Outlookom vypnite v nastaveniach programu; "
                              "nastavenia sa nezmenili."));
  messages_.warning(W("Outlook je zapnutý!\rNepokračujte v práci s Tarabukom skôr, ako Outlook vypnete!"));
  while (!folderIndexReadable()) {
    if (messages_.question(
            W("Pokiaľ ste si istý, že Outlook nemáte zapnutý, znamená to, že v počítači máte nainštalovaný "
              "Outlook, s ktorým táto verzia nepracuje.\rChcete zrušiť prácu s Outlookom?"))) {
      model.workWithOutlook = false;
      apply(model);
      return;
    }
  }
}

void OutlookWork::apply(SettingsModel& model) {
  model.storeWorkWithOutlook(model.workWithOutlook);
  if (model.workWithOutlook) runningCheck(model);
  if (showOutlookCommands) showOutlookCommands(model.workWithOutlook);
  model.reload();
  model.currentPage = kPageOutlook;
}

}  // namespace tarabuk
