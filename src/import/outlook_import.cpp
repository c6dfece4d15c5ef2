#include "import/outlook_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "import/dbx_reader.h"
#include "import/file_import_steps.h"
#include "import/outlook_work.h"
#include "import/post_record.h"
#include "import/stored_message.h"
#include "import/thread_headers.h"
#include "import/store_root.h"
#include "settings/settings_model.h"
#include "store/table_cursor.h"
#include "store/write_hold.h"
#include "store/text_order.h"
#include "util/cp1250.h"
#include "util/end_steps.h"
#include "platform/progress_panel.h"
#include "util/text.h"
#include "util/time_helpers.h"
#include "platform/user_messages.h"
#include "views/view_filters.h"
#include "util/path_text.h"

namespace tarabuk {
namespace {

int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

bool isImportFolder(const std::string& fileName, const std::vector<std::string>& importFolders) {
  const std::string name = DeleteAll(".dbx", fileName);
  return std::any_of(importFolders.begin(), importFolders.end(),
                     [&](const std::string& f) { return EqualIgnoringCase(f, name); });
}

// The store file's path as the messages name it.
std::string storeFileText(const std::string& root, std::string_view name) {
  return PathText(StoreFilePath(root, name));
}

std::string dateText(std::uint64_t fileTime) {
  const auto local = FileTimeToLocalDate(fileTime);
  if (!local) return {};
  const auto day = Date::fromYmd(local->year, local->month, local->day);
  return day ? ShortDateFormat().format(*day) : std::string();
}

}  // namespace

std::string CleanMessageText(std::string text) {
  if (const auto at = text.find("X-Orcpt"); at != std::string::npos) text.erase(0, at);
  if (const auto at = text.find("X-PMFLAGS"); at != std::string::npos) text.erase(0, at);
  if (const auto cr = text.find('\r'); cr != std::string::npos) text.erase(0, cr + 1);
  while (text.size() >= 2 && text[0] == '\n' && text[1] == '\r') text.erase(0, 2);
  if (!text.empty()) text.erase(0, 1);
  return text;
}

OutlookImport::OutlookImport(TableCursor& unsorted, SettingsModel& settings, OutlookWork& outlook,
                             UserMessages& messages, ProgressPanel& progress, const Clock& clock)
    : unsorted_(unsorted), settings_(settings), outlook_(outlook), messages_(messages), progress_(progress),
      clock_(clock) {}

OutlookImportResult OutlookImport::run() {
  OutlookImportResult result;
  settings_.reload();
  const auto& folders = settings_.importFolders;
  const std::string root = outlook_.storeRoot();
  // A folder index that is damaged lists no folders to choose: that is
  // said, not that folders must be chosen.
  if (const std::string damage = StoreFileDamage(root, kFolderIndexName); !damage.empty() && settings_.workWithOutlook) {
    messages_.error(W("Zoznam priečinkov Outlooku sa nedá prečítať: ") + damage + ".\r(" + storeFileText(root, kFolderIndexName) +
                    ")");
    result.completed = false;
    return result;
  }
  if (folders.empty()) {
    messages_.message(W("Pred načítaním príspevkov treba v nastaveniach programu definovať priečinky Outlooku."));
    if (host) host->openSettings();
    return result;
  }
  if (!messages_.question(W("Idú sa načítavať príspevky z Outlooku.\r\rChcete pokračovať?"))) return result;

  const int f = static_cast<int>(folders.size());
  progress_.showReadingPane(false);
  progress_.caption = W("Načítavajú sa príspevky z Outlooku, čakajte prosím...");
  progress_.overall = {f > 1, 100, 0};
  progress_.label.clear();
  progress_.labelInset = 0;
  progress_.item.visible = false;
  progress_.bringToFront();
  progress_.repaint(ProgressPart::Panel);
  unsorted_.setFiltered(true);

  // However the command ends, the panel goes back and the questions view
  // returns; a message whose writing failed is given up, not tried again.
  EndSteps end = FileImportEndSteps(unsorted_, progress_, [this] {
    if (host)
      host->showQuestions();
    else
      ApplyUnsortedView(unsorted_, UnsortedView::Questions);
  });

  const auto folderList = ReadStoreFile(root, kFolderIndexName);
  if (!folderList) {
    messages_.warning(W("Zoznam priečinkov Outlooku sa nepodarilo prečítať. Outlook je asi zapnutý; "
                        "zatvorte ho a načítajte príspevky znova."));
    end.finish();
    return result;
  }
  std::string unreadable;  // the chosen folders whose files could not be read, a line each
  int d = -1;
  const std::int32_t start = TimeOfDaySeconds(clock_);
  DuplicateTest duplicates(unsorted_);
  // A message's test and its store go under one hold of the table's header
  // lock, given back between messages now and then: another program that
  // imports the same store at once never stores a message twice with it.
  WriteHold hold{{&unsorted_}, WriteHold::Kept{.newRowsStandAlone = true}};
  for (const auto& folder : folderList->folders) {
    if (!isImportFolder(folder.fileName, folders)) continue;
    ++d;
    progress_.repaint(ProgressPart::OverallBar);
    std::vector<Toe5_MessageInfo> list;
    if (!folder.fileName.empty())
      if (auto read = ReadStoreFile(root, folder.fileName)) list = std::move(read->messages);
    if (list.empty()) {
      // An empty folder is passed over; one whose file cannot be read is said.
      if (const std::string damage = folder.fileName.empty() ? std::string() : StoreFileDamage(root, folder.fileName);
          !damage.empty())
        unreadable += "\r" + storeFileText(root, folder.fileName) + ": " + damage;
      continue;
    }
    progress_.item.visible = true;
    progress_.item.maximum = static_cast<int>(list.size()) - 1;
    MessageTextReader texts(root, folder.fileName);
    for (std::size_t j = 0; j < list.size(); ++j) {
      const Toe5_MessageInfo& m = list[j];
      hold.yieldLock();
      progress_.item.position = static_cast<int>(j);
      progress_.repaint(ProgressPart::ItemBar);
      if (progress_.overall.visible) {
        const double a = static_cast<double>(d) / f * progress_.overall.maximum;
        // A folder of one message has no steps: it counts whole at once.
        const double share = progress_.item.maximum > 0
                                 ? static_cast<double>(j + 1) / progress_.item.maximum
                                 : 1.0;
        const int b = roundEven(100.0 * share / f);
        progress_.overall.position = std::min(roundEven(a) + b, progress_.overall.maximum);
        progress_.repaint(ProgressPart::OverallBar);
        progress_.label = RemainingTimeText(progress_.label, start, progress_.overall.maximum,
                                            progress_.overall.position, clock_);
        progress_.repaint(ProgressPart::Label);
      }
      ImportedPost post;
      post.name = BlankControls(m.senderName);
      post.address = BlankControls(m.senderAddress);
      SetImportedSubject(post, m.subject, settings_.replyPrefixes);
      post.messageId = m.messageId;
      post.date = dateText(m.receivedTime);
      if (post.date.empty()) {
        ++result.withoutDate;
        continue;
      }
      const DuplicateTest::Verdict verdict = duplicates.check(post);
      if (verdict == DuplicateTest::Verdict::Stored) {
        ++result.duplicates;
        continue;
      }
      const std::string message = texts.read(m.textPosition);
      // The store's record names the post a message answers; the message's
      // own header also names the ones before it.
      const ThreadHeaderScan thread = ThreadHeadersOf(message);
      post.inReplyTo = thread.inReplyTo().empty() ? m.repliedToMessageId : thread.inReplyTo();
      post.references = thread.references();
      post.text = ExtractStoredMessageBody(message);
      if (duplicates.storedByText(verdict, post)) {
        ++result.duplicates;
        continue;
      }
      StorePost(unsorted_, post);
      ++result.stored;
    }
  }
  hold.finish();
  unsorted_.flush();
  if (result.withoutDate > 0) messages_.information(DatelessPostsMessage(result.withoutDate));
  if (!unreadable.empty())
    messages_.error(W("Niektoré priečinky Outlooku sa nepodarilo prečítať; ich príspevky nie sú načítané:") + unreadable);
  end.finish();
  result.completed = unreadable.empty();
  return result;
}

}  // namespace tarabuk
