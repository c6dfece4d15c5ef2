#include "discussions/sorting_run.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "discussions/discussion_ops.h"
#include "discussions/discussion_text.h"
#include "discussions/keyword_lists.h"
#include "discussions/move_journal.h"
#include "discussions/thread_joins.h"
#include "settings/comma_text.h"
#include "settings/settings_model.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "store/write_hold.h"
#include "util/cp1250.h"
#include "util/end_steps.h"
#include "platform/progress_panel.h"
#include "util/text.h"
#include "util/time_helpers.h"
#include "platform/user_messages.h"
#include "views/view_filters.h"
#include "store/post_tables.h"

namespace tarabuk {
namespace {

struct RuleDetails {
  std::vector<std::string> subjectKeywords;  // upper-cased
  std::vector<std::string> bodyKeywords;     // upper-cased
  std::string folder;
};

std::vector<std::string> upperAll(std::vector<std::string> words) {
  for (auto& w : words) w = UpperCaseCE(w);
  return words;
}

}  // namespace

float SuccessPercent(int d, int q) {
  if (d <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(d - q) / static_cast<double>(d) * 100.0);
}

SortingRun::SortingRun(TableCursor& sorted, TableCursor& unsorted, SettingsModel& settings,
                       UserMessages& messages, ProgressPanel& progress, const Clock& clock)
    : sorted_(sorted), unsorted_(unsorted), settings_(settings), messages_(messages), progress_(progress),
      clock_(clock) {}

void SortingRun::showQuestions() {
  if (host)
    host->showQuestions();
  else
    ApplyUnsortedView(unsorted_, UnsortedView::Questions);
}

SortingRunResult SortingRun::run() {
  SortingRunResult result;
  const auto& K = Keys();
  settings_.reload();
  std::vector<int> enabled;  // rule numbers, from 1
  for (std::size_t i = 0; i < settings_.rules.size(); ++i)
    if (settings_.rules[i].enabled) enabled.push_back(static_cast<int>(i + 1));
  if (enabled.empty()) {
    messages_.message(W("Pred zaradením príspevkov treba v nastaveniach programu definovať pravidlá pre radenie."));
    if (host) host->openSettings();
    return result;
  }
  if (!messages_.question(W("Idú sa priraďovať príspevy do diskusií.\r\rChcete pokračovať?"))) return result;
  if (settings_.updateEverything &&
      !messages_.question(W("V nastaveniach je zaškrtnutá položka Aktualizovať všetky diskusie.\r"
                            "Táto funkcia sa používa ak čítate príspevky z Outlooku\r"
                            "po dlhej dobe, prípadne prvý krát.\r"
                            "Celé zaradzovanie príspevkov do diskusií\r"
                            "môže preto tvať veľmi dlho a nedá sa prerušiť.\r\r"
                            "Po skončení radenia sa táto funkcia automaticky vypne.\r\r"
                            "Chcete pokračovať?")))
    return result;
  // A move that a crash cut short is finished before anything is moved.
  MoveJournal journal(sorted_, unsorted_);
  WriteHold* replyHold = nullptr;  // the reply pass's, given back now and then
  ThreadJoins joins(sorted_, unsorted_, journal, [&replyHold] {
    if (replyHold) replyHold->yieldLock();
  });
  unsorted_.setFiltered(false);
  if (unsorted_.recordCount() == 0) {
    messages_.error(W("Nemôžete priraďovať príspevky do diskusií, keď žiadne príspevky nemáte vytvorené!"));
    showQuestions();
    return result;
  }

  // The rule details, read once under each rule's own number.
  const IniContents ini = settings_.settingsFile().read();
  std::vector<RuleDetails> rules;
  for (const int n : enabled)
    rules.push_back({upperAll(GetCommaText(ini.readString(K.rulesSection, SettingsKeys::ruleSubject(n), ""))),
                     upperAll(GetCommaText(ini.readString(K.rulesSection, SettingsKeys::ruleBody(n), ""))),
                     ini.readString(K.rulesSection, SettingsKeys::ruleFolder(n), "")});

  // Whatever way the run ends, the panel goes back and the reading pane
  // returns; a change whose writing failed is given up, not tried again by
  // the next move of a cursor.
  EndSteps end([this](bool failed) {
    if (failed) {
      sorted_.cancel();
      unsorted_.cancel();
    }
    progress_.sendToBack();
    progress_.showReadingPane(true);
  });

  // Questions pass.
  progress_.showReadingPane(false);
  progress_.caption = W("Vytvárajú sa nové diskusie...");
  showQuestions();
  progress_.overall = {true, static_cast<int>(rules.size()) + 1, 0};
  progress_.label.clear();
  progress_.labelInset = 0;
  progress_.item = {true, unsorted_.recordCount(), 0};
  progress_.bringToFront();
  progress_.repaint(ProgressPart::Panel);
  std::int32_t start = TimeOfDaySeconds(clock_);

  // Which rule takes each question: the first enabled one whose subject or
  // body keywords it contains. A question's subject and text do not change
  // until it is moved, so testing each once gives what testing it again in
  // every rule's pass would. Every rule's keywords are looked for in one pass
  // over the subject, then, when a rule before the one found has body
  // keywords, in one pass over the text.
  std::vector<std::vector<std::string>> subjectLists, bodyLists;
  std::size_t firstWithBody = rules.size();  // the first rule that has body keywords
  for (std::size_t k = 0; k < rules.size(); ++k) {
    subjectLists.push_back(rules[k].subjectKeywords);
    bodyLists.push_back(rules[k].bodyKeywords);
    if (!rules[k].bodyKeywords.empty()) firstWithBody = std::min(firstWithBody, k);
  }
  const KeywordLists subjectKeys(subjectLists), bodyKeys(bodyLists);
  std::vector<int> takenBy(unsorted_.table() ? unsorted_.table()->rowCount() : 0, -1);
  const int vecField = unsorted_.fieldIndex(post_field::kSubject), textField = unsorted_.fieldIndex(post_field::kText);
  for (int p = 0; p < unsorted_.recordCount(); ++p) {
    const std::uint32_t row = unsorted_.rowAt(p);
    if (takenBy[row] >= 0) continue;
    // A post that answers a known post is a reply, whatever its subject.
    if (joins.namesKnownPost(row)) continue;
    std::size_t k = subjectKeys.firstHeld(unsorted_.rowText(row, vecField), rules.size());
    // The text is read only when a rule tested before rule k asks for it.
    if (firstWithBody < k) k = bodyKeys.firstHeld(unsorted_.rowText(row, textField), k);
    if (k < rules.size()) takenBy[row] = static_cast<int>(k);
  }

  for (std::size_t k = 0; k < rules.size(); ++k) {
    progress_.overall.position = static_cast<int>(k + 1);
    progress_.label = RemainingTimeText(progress_.label, start, progress_.overall.maximum,
                                        progress_.overall.position, clock_);
    progress_.repaint(ProgressPart::Label);
    unsorted_.first();
    const int m = unsorted_.recordCount();
    progress_.item.maximum = m;
    // The new discussions and the marks go out many at a time, noted
    // together before they do.
    journal.keepNotes(true);
    WriteHold hold{{&sorted_, &unsorted_},
                   {[&journal] { journal.writeKeptNotes(); }, [&journal] { journal.forgetKeptNotes(); }}};
    for (int j = 1; j <= m && unsorted_.hasCurrent(); ++j) {
      progress_.item.position = j;
      progress_.repaint(ProgressPart::ItemBar);
      const std::uint32_t row = static_cast<std::uint32_t>(unsorted_.recNo() - 1);
      // The marker is read from the table file: only for the posts this
      // rule takes, not for every post in every rule's pass.
      if (takenBy[row] == static_cast<int>(k) && unsorted_.fieldText(post_field::kAddress) != "*") {
        hold.yieldLock();
        // The moved post leaves the view, which then stands on the next one.
        MakeDiscussion(sorted_, unsorted_, rules[k].folder, &journal);
        ++result.discussionsCreated;
      } else {
        unsorted_.next();
      }
    }
    hold.finish();
    journal.keepNotes(false);
  }

  // Success percentage.
  progress_.caption = W("K diskusiam sa priraďujú príspevky...");
  const int d = sorted_.recordCount();
  const int q = unsorted_.recordCount();
  result.successText =
      W("Úspešnosť radenia príspevkov do diskusií je ") + FloatToOneDecimal(SuccessPercent(d, q)) + "%.";
  progress_.label = result.successText;

  // Reply pass. The posts that name the posts they answer join the
  // discussion of the nearest one, whatever its age; the subject rule takes
  // what is left within the update window. Each discussion takes its
  // replies of both kinds at once.
  sorted_.setIndexName(post_index::kByDay);
  unsorted_.setIndexName(post_index::kByDay);
  joins.selectUnattached();
  if (settings_.updateEverything) {
    sorted_.setFiltered(false);
  } else {
    const LocalDateTime now = clock_.now();
    std::vector<FilterTerm> days;
    for (int i = 0; i <= settings_.updateDays; ++i)
      if (const auto day = SafeEncodeDate(now.day - i, now.month, now.year))
        days.push_back(FilterTerm::DayIs(post_field::kDay, *day));
    sorted_.setFilter(FilterTerm::Any(std::move(days)));
    sorted_.setFiltered(true);
    // First the discussions outside the window, which only the headers reach.
    std::unordered_set<std::int64_t> window;
    const int evcis = sorted_.fieldIndex(post_field::kRecordNumber);
    for (int p = 0; p < sorted_.recordCount(); ++p)
      if (const auto n = sorted_.table()->number(sorted_.rowAt(p), evcis))
        window.insert(static_cast<std::int64_t>(*n));
    sorted_.setFiltered(false);
    {
      WriteHold hold{&sorted_, &unsorted_};
      replyHold = &hold;
      result.repliesAttached += joins.joinAllBut(window);
      hold.finish();
      replyHold = nullptr;
    }
    sorted_.setFiltered(true);
  }
  progress_.item.visible = false;
  const int discussions = sorted_.recordCount();
  progress_.overall.position = 0;
  progress_.overall.maximum = discussions;
  progress_.repaint(ProgressPart::Panel);
  sorted_.first();
  start = TimeOfDaySeconds(clock_);
  {
    WriteHold hold{&sorted_, &unsorted_};
    replyHold = &hold;
    for (int i = 1; i <= discussions && sorted_.hasCurrent() && !sorted_.eof(); ++i) {
      hold.yieldLock();
      progress_.overall.position = i;
      const std::string estimate =
          RemainingTimeText(progress_.label, start, progress_.overall.maximum, progress_.overall.position, clock_);
      if (!estimate.empty()) progress_.label = estimate;
      progress_.repaint(ProgressPart::Label);
      result.repliesAttached += joins.joinIntoCurrent();
      result.repliesAttached += joins.joinBySubject();
      sorted_.next();
    }
    replyHold = nullptr;
  }
  sorted_.flush();
  unsorted_.flush();
  journal.finish();

  end.finish();
  if (host) host->checkOutlookRunning();
  showQuestions();
  if (host) host->showChosenFolder();
  settings_.settingsFile().writeBool(K.updateSection, K.updateAllKey, false);
  result.completed = true;
  return result;
}

}  // namespace tarabuk
