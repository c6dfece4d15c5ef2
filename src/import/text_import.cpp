#include "import/text_import.h"

#include <cmath>
#include <system_error>

#include "import/file_import_steps.h"
#include "import/export_lines.h"
#include "import/line_reader.h"
#include "import/message_decoding.h"
#include "import/post_record.h"
#include "settings/settings_model.h"
#include "store/table_cursor.h"
#include "store/write_hold.h"
#include "util/cp1250.h"
#include "util/end_steps.h"
#include "platform/progress_panel.h"
#include "util/text.h"
#include "util/time_helpers.h"
#include "platform/user_messages.h"
#include "util/path_text.h"

namespace tarabuk {
namespace {

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Rounds halves to the even neighbour, as the bars' positions are computed.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

std::string DisplayFileName(std::string_view path) {
  if (contains(path, "Bez mena")) return std::string(path);
  const auto sep = path.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::int32_t FileSizeOf(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return -1;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return -1;
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(size);
}

struct TextImport::FileState {
  LineReader reader;
  ExportPostReader posts;
  std::string body;  // kept from post to post for its capacity
  FileState(const std::filesystem::path& p, const std::vector<std::string>& replyPrefixes)
      : reader(p), posts(reader, replyPrefixes) {}
};

TextImport::TextImport(TableCursor& unsorted, SettingsModel& settings, UserMessages& messages,
                       ProgressPanel& progress, const Clock& clock)
    : unsorted_(unsorted), settings_(settings), messages_(messages), progress_(progress), clock_(clock) {}

void TextImport::advance(FileState&, std::size_t length) {
  // The line end counts as one character, so the bar stays within the file size.
  const long long position = static_cast<long long>(progress_.item.position) + static_cast<long long>(length) + 1;
  progress_.item.position = static_cast<int>(std::min<long long>(position, progress_.item.maximum));
}

TextImportResult TextImport::run(const std::vector<std::filesystem::path>& files) {
  TextImportResult result;
  const std::size_t n = files.size();
  const std::int32_t start = ShowFileImportPanel(progress_, n, clock_);
  // However the command ends, an engine error included, the panel never
  // stays in front.
  EndSteps end = FileImportEndSteps(unsorted_, progress_, host);

  for (std::size_t i = 0; i < n; ++i) {
    const auto& path = files[i];
    progress_.item.position = 0;
    progress_.repaint(ProgressPart::ItemBar);
    progress_.caption = FileImportCaption(path);
    progress_.repaint(ProgressPart::Panel);
    unsorted_.setFiltered(true);
    progress_.item.maximum = FileSizeOf(path);
    FileState file(path, settings_.replyPrefixes);
    if (!file.reader.isOpen()) {
      messages_.error(W("Súbor sa nepodarilo otvoriť!\r(") + PathText(path) + ")");
      result.completed = false;
      break;
    }
    std::size_t length = 0;
    const bool isExport = IsExportStart(file.reader.nextLine(&length));
    advance(file, length);
    if (!isExport) {
      // With several files, which one is wrong.
      messages_.error(W("Súbor nemá správny formát príspevkov konferencie!") +
                      (n > 1 ? "\r(" + PathText(path) + ")" : std::string()));
      result.completed = false;
      break;
    }
    DuplicateTest duplicates(unsorted_);
    // A post's test and its store go under one hold of the table's header
    // lock: another program that imports the same posts at the same time
    // stores each either before the test, which then sees it, or after the
    // store. The hold is given back between posts now and then; the posts
    // stored meanwhile are kept in memory and written then, in a few large
    // writes instead of three small ones each.
    WriteHold hold{{&unsorted_}, WriteHold::Kept{.newRowsStandAlone = true}};
    while (!file.reader.eof()) {
      hold.yieldLock();
      if (!readPost(file, i, n, start, duplicates, result)) break;
    }
    hold.finish();
  }
  // Importing a file and importing it again must not look the same: the
  // import ends with its counts, as the mbox import does.
  std::string counts = ImportCountsText(result.stored, result.duplicates, result.withoutDate);
  if (result.cutShort > 0)
    counts += "\r" + W("Príspevky uložené skrátené (riadok dlhší ako 1 MB): ") + IntToText(result.cutShort);
  messages_.information(counts);
  end.finish();
  return result;
}

bool TextImport::readPost(FileState& file, std::size_t index, std::size_t count, std::int32_t start,
                          DuplicateTest& duplicates, TextImportResult& result) {
  // Overall progress: the files before this one, and this one's share by bytes.
  const double a = static_cast<double>(index) / static_cast<double>(count) * progress_.overall.maximum;
  double b = 0;
  if (progress_.item.position > 0 && progress_.item.maximum > 0)
    b = 100.0 / (static_cast<double>(progress_.item.maximum) / progress_.item.position) / static_cast<double>(count);
  // The estimate changes only with the bar: a file of many small posts
  // moves it once in many posts.
  const int position = roundEven(a) + roundEven(b);
  if (position != progress_.overall.position || progress_.label.empty()) {
    progress_.overall.position = position;
    progress_.repaint(ProgressPart::OverallBar);
    progress_.label = RemainingTimeText(progress_.label, start, progress_.overall.maximum,
                                        progress_.overall.position, clock_);
    progress_.repaint(ProgressPart::Label);
  }

  ImportedPost post;
  if (!file.posts.readHeader(post, [&](std::size_t length) { advance(file, length); })) {
    messages_.error(W("Neočakávaný koniec súboru!"));
    return false;
  }
  const auto onBodyLine = [&](std::size_t length) {
    advance(file, length);
    progress_.repaint(ProgressPart::ItemBar);
  };
  if (post.date.empty()) {
    file.posts.skipBody(onBodyLine);
    ++result.withoutDate;
    return true;
  }
  // The body is taken only for a post that is stored, or where the
  // fingerprint of its text must tell it from a stored one.
  const DuplicateTest::Verdict verdict = duplicates.check(post);
  if (verdict == DuplicateTest::Verdict::Stored) {
    file.posts.skipBody(onBodyLine);
    ++result.duplicates;
    return true;
  }
  std::string& body = file.body;
  file.posts.readBody(body, onBodyLine);
  std::size_t cr = 0;
  while (cr < body.size() && body[cr] == '\r') ++cr;
  post.text = ExtractBody(std::string_view(body).substr(cr), file.posts.bodyDeclaration());
  if (duplicates.storedByText(verdict, post)) {
    ++result.duplicates;
    return true;
  }
  StorePost(unsorted_, post);
  ++result.stored;
  if (file.posts.cut()) ++result.cutShort;
  return true;
}

}  // namespace tarabuk
