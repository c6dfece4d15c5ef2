#pragma once
// "Zaradiť": the questions pass makes discussions of the questions that the
// enabled rules match; the reply pass appends to every discussion in the
// update window the replies dated within ten days of it.
#include <string>

#include "platform/command_host.h"
#include "util/clock.h"

namespace tarabuk {

class ProgressPanel;
class SettingsModel;
class TableCursor;
class UserMessages;

struct SortingRunResult {
  bool completed = false;  // false when the run did not start or stopped early
  int discussionsCreated = 0;
  int repliesAttached = 0;
  std::string successText;  // the label's "Úspešnosť …" text
};

// The share of discussions among all posts, d discussions and q unsorted
// posts left, in per cent: formed in double precision and rounded once to a
// float, so 47 of 80 is exactly 58.75 and shows as "58,8". 0 without
// discussions.
float SuccessPercent(int d, int q);

class SortingRun {
public:
  SortingRun(TableCursor& sorted, TableCursor& unsorted, SettingsModel& settings, UserMessages& messages,
             ProgressPanel& progress, const Clock& clock = SystemClock());

  // Opens the settings when no rule is enabled; at the end, the Outlook
  // check, the questions view and the chosen folder's discussions.
  CommandHost* host = nullptr;

  SortingRunResult run();

private:
  void showQuestions();
  TableCursor& sorted_;
  TableCursor& unsorted_;
  SettingsModel& settings_;
  UserMessages& messages_;
  ProgressPanel& progress_;
  const Clock& clock_;
};

}  // namespace tarabuk
