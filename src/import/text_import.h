#pragma once
// "Načítať z txt súboru": reads text exports of the conference's mail and
// stores every post that is not stored yet in the unsorted table.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_host.h"
#include "util/clock.h"

namespace tarabuk {

class DuplicateTest;
class ProgressPanel;
class SettingsModel;
class TableCursor;
class UserMessages;

// "Bez mena" paths whole, others from their last path separator on.
std::string DisplayFileName(std::string_view path);
// Size in bytes of a regular file; -1 when there is none.
std::int32_t FileSizeOf(const std::filesystem::path& path);

struct TextImportResult {
  int stored = 0;
  int duplicates = 0;
  int withoutDate = 0;  // posts left out because their date could not be read
  int cutShort = 0;     // posts stored with a line cut at LineReader::kMaxLine
  bool completed = true;  // false when an error box stopped the command
};

class TextImport {
public:
  TextImport(TableCursor& unsorted, SettingsModel& settings, UserMessages& messages,
             ProgressPanel& progress, const Clock& clock = SystemClock());

  // After the import, also when it stopped early: the Outlook-running
  // check, then the questions view of the unsorted list.
  CommandHost* host = nullptr;

  // Imports the files in this order. The settings model must have been
  // reloaded just before (it gives the reply prefixes).
  TextImportResult run(const std::vector<std::filesystem::path>& files);

private:
  struct FileState;
  // False when the file ended inside a header block.
  bool readPost(FileState& file, std::size_t index, std::size_t count, std::int32_t start,
                DuplicateTest& duplicates, TextImportResult& result);
  void advance(FileState& file, std::size_t length);

  TableCursor& unsorted_;
  SettingsModel& settings_;
  UserMessages& messages_;
  ProgressPanel& progress_;
  const Clock& clock_;
};

}  // namespace tarabuk
