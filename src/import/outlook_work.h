#pragma once
// Working with Outlook Express: the list of the store's folders for the
// settings, the Outlook-running check that guards every use of the store, and
// applying the work-with-Outlook option.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/settings_model.h"

namespace tarabuk {

class RegistryFile;
class UserMessages;

// The Outlook-running check of a program that asks nothing (the command
// line): the reason, in Windows-1250; the settings stay as they are.
class OutlookUnreadable : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class OutlookWork : public OutlookStore {
public:
  OutlookWork(const RegistryFile& registry, UserMessages& messages);

  // A program that asks nothing does not give up working with Outlook by
  // itself: where the folder index cannot be read, the check throws
  // OutlookUnreadable instead of warning and asking.
  bool mayAsk = true;

  // Shows or hides "Načítať z Outlooku" and its tool button.
  std::function<void(bool)> showOutlookCommands;

  // Lets the user choose the store folder and stores it; whether one was
  // stored. Without it a missing store folder is checked as one that
  // Outlook Express holds.
  std::function<bool()> chooseStoreFolder;

  // The store folder, read from the registry each time.
  std::string storeRoot() const;
  // Whether the folder index can be read now (Outlook Express holds it while
  // it runs).
  bool folderIndexReadable() const;

  std::optional<std::vector<std::string>> folderNames() override;
  // While the option is on and the folder index cannot be read,
  // warn, then ask until it can be read or the user gives up working with
  // Outlook (which switches the option off and applies it). While no store
  // folder is set, nothing is running that could hold it: the user is asked
  // for the folder instead, until one is stored or the user gives up working
  // with Outlook.
  void runningCheck(SettingsModel& model) override;
  // The option as it stands in the model: written to the settings file at
  // once, checked when on, the commands shown or hidden, the model reloaded,
  // the settings dialog's tab "Outlook" made current.
  void apply(SettingsModel& model);

private:
  // False when the user gave up working with Outlook.
  bool askForStoreFolder(SettingsModel& model);

  const RegistryFile& registry_;
  UserMessages& messages_;
};

}  // namespace tarabuk
