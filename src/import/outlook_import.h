#pragma once
// "Načítať z Outlooku": reads the messages of the Outlook Express folders
// chosen in the settings straight from the store and stores every one that
// is not stored yet in the unsorted table.
#include <string>

#include "platform/command_host.h"
#include "util/clock.h"

namespace tarabuk {

class OutlookWork;
class ProgressPanel;
class SettingsModel;
class TableCursor;
class UserMessages;

// A message as the store holds it: cut at the header lines "X-Orcpt" and
// "X-PMFLAGS", then past the first line end.
std::string CleanMessageText(std::string text);

struct OutlookImportResult {
  bool completed = false;  // false when it did not start or stopped early
  int stored = 0;
  int duplicates = 0;
  int withoutDate = 0;  // messages without a time, left out
};

class OutlookImport {
public:
  OutlookImport(TableCursor& unsorted, SettingsModel& settings, OutlookWork& outlook, UserMessages& messages,
                ProgressPanel& progress, const Clock& clock = SystemClock());

  // Opens the settings when no import folder is set; the questions view at
  // the end.
  CommandHost* host = nullptr;

  OutlookImportResult run();

private:
  TableCursor& unsorted_;
  SettingsModel& settings_;
  OutlookWork& outlook_;
  UserMessages& messages_;
  ProgressPanel& progress_;
  const Clock& clock_;
};

}  // namespace tarabuk
