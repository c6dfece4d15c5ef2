#pragma once
// "Načítať z mbox súboru": reads mbox archives (a list server's monthly
// archives, a mail program's folder, plain or gzip-compressed) and stores
// every post that is not stored yet in the unsorted table, as the other
// imports store them.
#include <filesystem>
#include <string>
#include <vector>

#include "import/mbox_reader.h"
#include "platform/command_host.h"
#include "util/clock.h"

namespace tarabuk {

class ProgressPanel;
class SettingsModel;
class TableCursor;
class UserMessages;

struct MboxImportResult {
  int stored = 0;
  int duplicates = 0;
  int withoutDate = 0;   // messages left out because they carry no readable date
  int deleted = 0;       // messages the mail program had deleted, left out
  int filesFailed = 0;   // files not opened, not mbox, or not readable to their end
  int cutShort = 0;      // messages longer than MboxReader::kMaxMessage, read in their first bytes only
  // "From " lines without a date that no header line followed, kept in the
  // text: the reader could not tell whether a message began there.
  int doubtfulPostmarks = 0;
  bool completed = true; // false when some file could not be read to its end
};

class MboxImport {
public:
  MboxImport(TableCursor& unsorted, SettingsModel& settings, UserMessages& messages, ProgressPanel& progress,
             const Clock& clock = SystemClock());

  // After the import, also when it stopped early: the Outlook-running
  // check, then the questions view of the unsorted list.
  CommandHost* host = nullptr;
  MboxQuoting quoting = MboxQuoting::Mboxrd;

  // Imports the files in this order; a file that fails is reported and the
  // next one is read. The settings model must have been reloaded just
  // before (it gives the reply prefixes). Ends with the counts.
  MboxImportResult run(const std::vector<std::filesystem::path>& files);

private:
  void updateOverall(std::size_t index, std::size_t count, std::int32_t start);
  // False when the file failed; the error box has been shown.
  bool importFile(const std::filesystem::path& path, std::size_t index, std::size_t count, std::int32_t start,
                  MboxImportResult& result);

  TableCursor& unsorted_;
  SettingsModel& settings_;
  UserMessages& messages_;
  ProgressPanel& progress_;
  const Clock& clock_;
};

struct MailMessage;
struct ImportedPost;

// The post the import stores for a message with a readable day: the list's
// tag dropped from the subject before the reply marker is made "RE: ".
ImportedPost PostOfMessage(MailMessage message, const std::vector<std::string>& replyPrefixes);

// The counts the import ends with (Windows-1250).
std::string MboxImportSummary(const MboxImportResult& result);

}  // namespace tarabuk
