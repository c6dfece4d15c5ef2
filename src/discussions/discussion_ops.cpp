#include "discussions/discussion_ops.h"

#include "discussions/discussion_text.h"
#include "discussions/move_journal.h"
#include "settings/settings_model.h"
#include "store/record_number.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "platform/user_messages.h"
#include "views/view_filters.h"

namespace tarabuk {
namespace {

void call(const std::function<void()>& f) {
  if (f) f();
}

// The caller's journal, or one for this move alone.
template <class Move>
void journalled(TableCursor& sorted, TableCursor& unsorted, MoveJournal* journal, Move move) {
  if (journal) {
    move(*journal);
    return;
  }
  MoveJournal own(sorted, unsorted);
  move(own);
  own.finish();
}

bool isAttached(const TableCursor& unsorted) { return unsorted.fieldText("REPLY_TO") == "*"; }

}  // namespace

void MakeDiscussion(TableCursor& sorted, TableCursor& unsorted, const std::string& folder, MoveJournal* journal) {
  journalled(sorted, unsorted, journal, [&](MoveJournal& j) {
    // Finishing an interrupted move may have marked this very post.
    if (!unsorted.hasCurrent() || isAttached(unsorted)) return;
    j.noteDiscussion();
    sorted.insert();
    for (const char* field : {"OD", "REPLY_TO", "VEC", "SPRAVA"})
      sorted.setFieldText(field, unsorted.fieldText(field));
    sorted.setFieldDate("DATUM", unsorted.fieldDate("DATUM"));
    sorted.setFieldText("DISKUSIA", folder);  // the field keeps its first 20 characters
    PostWithRecordNumber(sorted, "EVCIS");
    MarkAttached(unsorted);
  });
}

void MarkAttached(TableCursor& unsorted) {
  unsorted.edit();
  unsorted.setFieldText("REPLY_TO", "*");
  unsorted.setFieldText("SPRAVA", "");
  unsorted.post();
}

void AppendReply(TableCursor& sorted, TableCursor& unsorted, MoveJournal* journal) {
  journalled(sorted, unsorted, journal, [&](MoveJournal& j) {
    if (!unsorted.hasCurrent() || isAttached(unsorted)) return;
    const std::string text = sorted.fieldText("SPRAVA");
    j.noteReply(text.size());
    sorted.edit();
    sorted.setFieldText("SPRAVA", text + ReplyBlock(unsorted.fieldText("OD"), unsorted.fieldText("REPLY_TO"),
                                                    unsorted.fieldText("SPRAVA")));
    sorted.post();
    MarkAttached(unsorted);
  });
}

void MoveDiscussion(TableCursor& sorted, const std::string& folder) {
  sorted.edit();
  sorted.setFieldText("DISKUSIA", folder);
  sorted.post();
}

void ToggleFavourite(TableCursor& sorted) {
  const bool favourite = sorted.fieldBool("OBLUBENE");
  sorted.edit();
  sorted.setFieldBool("OBLUBENE", !favourite);
  sorted.post();
}

int AttachNewPosts(TableCursor& sorted, TableCursor& unsorted, SettingsModel& settings,
                   UserMessages& messages, const AttachHooks& hooks) {
  call(hooks.busy);
  settings.reload();
  MoveJournal journal(sorted, unsorted);
  const std::string subject = sorted.fieldText("VEC");
  SetExactFilterText(unsorted, ReplyFilter(subject, sorted.fieldDate("DATUM")));
  unsorted.setFiltered(true);
  const int r = unsorted.recordCount();
  unsorted.first();
  for (int i = 0; i < r && unsorted.hasCurrent(); ++i) {
    call(hooks.busy);
    AppendReply(sorted, unsorted, &journal);
  }
  sorted.flush();
  unsorted.flush();
  journal.finish();
  call(hooks.busy);
  if (hooks.questionsView)
    hooks.questionsView();
  else
    ApplyUnsortedView(unsorted, UnsortedView::Questions);
  call(hooks.showDiscussion);
  call(hooks.busy);
  if (r == 0)
    messages.information(W("Žiadne nové príspevky k diskusii ") + "\"" + Trim(subject) + "\"" + W(" neboli nájdené."));
  return r;
}

}  // namespace tarabuk
