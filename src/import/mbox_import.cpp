#include "import/mbox_import.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "import/file_import_steps.h"
#include "import/header_lines.h"
#include "import/mail_message.h"
#include "import/message_reader.h"
#include "import/post_record.h"
#include "import/text_import.h"
#include "platform/progress_panel.h"
#include "platform/user_messages.h"
#include "settings/settings_model.h"
#include "store/table_cursor.h"
#include "store/write_hold.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/end_steps.h"
#include "util/text.h"
#include "util/time_helpers.h"
#include "util/path_text.h"

namespace tarabuk {
namespace {

int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }


}  // namespace

std::string MboxImportSummary(const MboxImportResult& r) {
  std::string text = ImportCountsText(r.stored, r.duplicates, r.withoutDate);
  if (r.deleted > 0)
    text += "\r" + W("Príspevky zmazané v poštovom programe (vynechané): ") + IntToText(r.deleted);
  if (r.cutShort > 0)
    text += "\r" + W("Správy dlhšie ako 16 MB, z ktorých sa prečítal len začiatok: ") + IntToText(r.cutShort);
  if (r.doubtfulPostmarks > 0)
    text += "\r" + W("Riadky „From“ bez dátumu ponechané v texte príspevkov (možno neoddelené príspevky): ") +
            IntToText(r.doubtfulPostmarks);
  if (r.filesFailed > 0)
    text += "\r" + W("Súbory, ktoré sa nepodarilo prečítať celé: ") + IntToText(r.filesFailed);
  return text;
}

ImportedPost PostOfMessage(MailMessage m, const std::vector<std::string>& replyPrefixes) {
  ImportedPost post;
  post.name = std::move(m.name);
  post.address = std::move(m.address);
  SetImportedSubject(post, m.subject, replyPrefixes);
  post.messageId = std::move(m.messageId);
  post.inReplyTo = std::move(m.inReplyTo);
  post.references = std::move(m.references);
  if (m.day) post.date = ShortDateFormat().format(*m.day);
  post.text = std::move(m.text);
  return post;
}

MboxImport::MboxImport(TableCursor& unsorted, SettingsModel& settings, UserMessages& messages,
                       ProgressPanel& progress, const Clock& clock)
    : unsorted_(unsorted), settings_(settings), messages_(messages), progress_(progress), clock_(clock) {}

MboxImportResult MboxImport::run(const std::vector<std::filesystem::path>& files) {
  MboxImportResult result;
  const std::size_t n = files.size();
  const std::int32_t start = ShowFileImportPanel(progress_, n, clock_);
  // However the command ends, an engine error included, the panel never
  // stays in front.
  EndSteps end = FileImportEndSteps(unsorted_, progress_, host);

  for (std::size_t i = 0; i < n; ++i)
    if (!importFile(files[i], i, n, start, result)) {
      ++result.filesFailed;
      result.completed = false;
    }
  unsorted_.flush();
  messages_.information(MboxImportSummary(result));
  end.finish();
  return result;
}

void MboxImport::updateOverall(std::size_t index, std::size_t count, std::int32_t start) {
  // The files before this one, and this one's share by its bytes read.
  const double a = static_cast<double>(index) / static_cast<double>(count) * progress_.overall.maximum;
  double b = 0;
  if (progress_.item.position > 0 && progress_.item.maximum > 0)
    b = 100.0 / (static_cast<double>(progress_.item.maximum) / progress_.item.position) / static_cast<double>(count);
  const int position = std::min(roundEven(a) + roundEven(b), progress_.overall.maximum);
  if (position == progress_.overall.position && !progress_.label.empty()) return;
  progress_.overall.position = position;
  progress_.repaint(ProgressPart::OverallBar);
  progress_.label = RemainingTimeText(progress_.label, start, progress_.overall.maximum,
                                      progress_.overall.position, clock_);
  progress_.repaint(ProgressPart::Label);
}

bool MboxImport::importFile(const std::filesystem::path& path, std::size_t index, std::size_t count,
                            std::int32_t start, MboxImportResult& result) {
  const std::unique_ptr<MessageReader> reader = OpenMessages(path, quoting);
  progress_.item.position = 0;
  progress_.item.maximum = static_cast<int>(std::min<std::uint64_t>(reader->totalBytes(), 0x7FFFFFFF));
  progress_.repaint(ProgressPart::ItemBar);
  progress_.caption = FileImportCaption(path);
  progress_.repaint(ProgressPart::Panel);
  unsorted_.setFiltered(true);

  if (!reader->isOpen()) {
    messages_.error(W("Súbor sa nepodarilo otvoriť!\r(") + PathText(path) + ")");
    return false;
  }
  const auto& prefixes = settings_.replyPrefixes;
  // New posts are stored in batches: reading many messages, then storing
  // them, keeps the MIME library's and the table's working sets apart. A
  // post's duplicate test runs on the table before its text is decoded; it
  // is exact because a post that could match one still waiting is tested
  // only after the batch has gone into the table.
  constexpr std::size_t kBatch = 256;
  std::vector<ImportedPost> batch;
  std::unordered_set<std::string> batchKeys;
  const auto storeBatch = [&] {
    for (const ImportedPost& p : batch) {
      StorePost(unsorted_, p);
      ++result.stored;
    }
    batch.clear();
    batchKeys.clear();
  };
  DuplicateTest duplicates(unsorted_);
  // Where most messages of late were stored already (an archive read
  // again), a message's header is read alone first, so that one stored
  // already is never parsed whole; where most are new, the header would be
  // read twice.
  double storedShare = 0;
  std::string raw;
  const auto showProgress = [&] {
    const std::uint64_t read = reader->bytesRead();
    const int position = static_cast<int>(std::min<std::uint64_t>(read, static_cast<std::uint64_t>(progress_.item.maximum)));
    if (position != progress_.item.position) {
      progress_.item.position = position;
      progress_.repaint(ProgressPart::ItemBar);
    }
    updateOverall(index, count, start);
  };
  // A post's test and its store go under one hold of the table's header
  // lock, so that another program importing the same posts at once stores
  // each either before the test, which then sees it, or after the store:
  // what was tested since the lock was last yielded is stored before it is
  // yielded again.
  WriteHold hold{{&unsorted_}, WriteHold::Kept{.newRowsStandAlone = true}};
  while (reader->next(raw)) {
    if (hold.due()) {
      storeBatch();
      hold.yieldLock();
    }
    ImportedPost post;
    std::string key;
    DuplicateTest::Verdict verdict = DuplicateTest::Verdict::New;
    const bool trashed = reader->deleted();
    if (reader->cut()) ++result.cutShort;
    bool headerFirst = storedShare > 0.5;
    // Read again, most messages are stored already: their header lines
    // alone tell most of them, without the MIME library. What they do not
    // tell is read fully; one whose text must decide is read whole at once.
    if (headerFirst && !trashed) {
      if (auto quick = PostOfHeaderLines(raw, prefixes)) {
        if (batchKeys.contains(DuplicateKey(*quick))) storeBatch();
        const DuplicateTest::Verdict told = duplicates.check(*quick);
        if (told == DuplicateTest::Verdict::Stored) {
          storedShare = storedShare * 0.9 + 0.1;
          showProgress();
          ++result.duplicates;
          continue;
        }
        headerFirst = told != DuplicateTest::Verdict::NeedsText;
      }
    }
    MailMessage m = ParseMailMessage(raw, PostmarkSender(reader->postmark()), [&](const MailMessage& head) {
      if (!head.day || head.deleted || trashed) return false;
      post = PostOfMessage(head, prefixes);
      key = DuplicateKey(post);
      if (batchKeys.contains(key)) storeBatch();
      verdict = duplicates.check(post);
      return verdict != DuplicateTest::Verdict::Stored;
    }, headerFirst);
    storedShare = storedShare * 0.9 + (verdict == DuplicateTest::Verdict::Stored ? 0.1 : 0.0);
    showProgress();
    if (m.deleted || trashed) {
      ++result.deleted;
      continue;
    }
    if (!m.day) {
      ++result.withoutDate;
      continue;
    }
    post.text = std::move(m.text);
    if (verdict == DuplicateTest::Verdict::Stored || duplicates.storedByText(verdict, post)) {
      ++result.duplicates;
      continue;
    }
    batch.push_back(std::move(post));
    batchKeys.insert(std::move(key));
    if (batch.size() >= kBatch) storeBatch();
  }
  // Whatever was read before the end or a fault is stored before it is told.
  storeBatch();
  hold.finish();
  result.doubtfulPostmarks += static_cast<int>(std::min<std::uint64_t>(reader->doubtfulPostmarks(), 1u << 30));
  switch (reader->status()) {
    case MessageReader::Status::Reading:
      return true;
    case MessageReader::Status::NotMail:
      if (std::filesystem::is_directory(path))
        messages_.error(W("V priečinku nie sú žiadne správy: nie je to priečinok Maildir ani v ňom nie sú súbory .eml!\r(") +
                        PathText(path) + ")");
      else
        messages_.error(W("Súbor nie je poštový archív vo formáte mbox!\r(") + PathText(path) + ")");
      return false;
    case MessageReader::Status::Damaged:
      messages_.error(W("Súbor je poškodený, nedá sa prečítať do konca!\r(") + PathText(path) + ")\r" +
                      W("Príspevky pred poškodeným miestom sú uložené."));
      return false;
    case MessageReader::Status::Unreadable:
      messages_.error(W("Niektoré správy priečinka sa nepodarilo prečítať (") + IntToText(reader->unreadable()) +
                      W(", prvá z nich: ") + PathText(reader->firstUnreadable()) + ")!\r(" + PathText(path) + ")\r" +
                      W("Ostatné príspevky sú uložené."));
      return false;
  }
  return false;
}

}  // namespace tarabuk
