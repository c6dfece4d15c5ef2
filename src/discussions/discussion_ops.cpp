#include "discussions/discussion_ops.h"

#include "discussions/discussion_text.h"
#include "discussions/move_journal.h"
#include "discussions/thread_joins.h"
#include "platform/command_host.h"
#include "settings/settings_model.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "platform/user_messages.h"
#include "views/view_filters.h"

namespace tarabuk {
namespace {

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

bool isAttached(const TableCursor& unsorted) { return unsorted.fieldText(post_field::kAddress) == "*"; }

}  // namespace

std::int64_t DiscussionNumber(const TableCursor& sorted) {
  const auto n = sorted.fieldNumber(post_field::kRecordNumber);
  return n && *n >= 1 ? static_cast<std::int64_t>(*n) : sorted.recNo();
}

void MakeDiscussion(TableCursor& sorted, TableCursor& unsorted, const std::string& folder, MoveJournal* journal) {
  journalled(sorted, unsorted, journal, [&](MoveJournal& j) {
    // Finishing an interrupted move may have marked this very post.
    if (!unsorted.hasCurrent() || isAttached(unsorted)) return;
    j.noteDiscussion();
    sorted.insert();
    for (const char* field : {post_field::kSender, post_field::kAddress, post_field::kSubject, post_field::kText})
      sorted.setFieldText(field, unsorted.fieldText(field));
    sorted.setFieldDate(post_field::kDay, unsorted.fieldDate(post_field::kDay));
    sorted.setFieldText(post_field::kFolder, folder);  // the field keeps its first 20 characters
    PostWithRecordNumber(sorted, post_field::kRecordNumber);
    MarkAttached(unsorted, sorted.recNo());
  });
}

void MarkAttached(TableCursor& unsorted, std::int64_t discussion) {
  unsorted.edit();
  unsorted.setFieldText(post_field::kAddress, "*");
  unsorted.setFieldText(post_field::kText, "");
  // A table not yet given the field is marked as before; its replies find
  // no discussion through this post.
  if (discussion > 0 && unsorted.hasField(kDiscussionField))
    unsorted.setFieldNumber(kDiscussionField, static_cast<double>(discussion));
  unsorted.post();
}

void AppendReply(TableCursor& sorted, TableCursor& unsorted, MoveJournal* journal) {
  journalled(sorted, unsorted, journal, [&](MoveJournal& j) {
    if (!unsorted.hasCurrent() || isAttached(unsorted)) return;
    const std::string text = sorted.fieldText(post_field::kText);
    j.noteReply(text.size());
    sorted.edit();
    sorted.setFieldText(post_field::kText, text + ReplyBlock(unsorted.fieldText(post_field::kSender), unsorted.fieldText(post_field::kAddress),
                                                    unsorted.fieldText(post_field::kText)));
    sorted.post();
    MarkAttached(unsorted, DiscussionNumber(sorted));
  });
}

void MoveDiscussion(TableCursor& sorted, const std::string& folder) {
  sorted.edit();
  sorted.setFieldText(post_field::kFolder, folder);
  sorted.post();
}

void ToggleFavourite(TableCursor& sorted) {
  const bool favourite = sorted.fieldBool(post_field::kFavourite);
  sorted.edit();
  sorted.setFieldBool(post_field::kFavourite, !favourite);
  sorted.post();
}

int AttachNewPosts(TableCursor& sorted, TableCursor& unsorted, SettingsModel& settings,
                   UserMessages& messages, CommandHost* host) {
  if (host) host->repaintSplash();
  settings.reload();
  MoveJournal journal(sorted, unsorted);
  const std::string subject = sorted.fieldText(post_field::kSubject);
  // The posts that answer one of the discussion's posts, then those that
  // its subject takes within its ten days.
  ThreadJoins joins(sorted, unsorted, journal, [host] {
    if (host) host->repaintSplash();
  });
  joins.selectUnattached();
  int r = joins.joinIntoCurrent();
  r += joins.joinBySubject();
  sorted.flush();
  unsorted.flush();
  journal.finish();
  if (host) host->repaintSplash();
  if (host)
    host->showQuestions();
  else
    ApplyUnsortedView(unsorted, UnsortedView::Questions);
  if (host) host->showCurrentDiscussion();
  if (host) host->repaintSplash();
  if (r == 0)
    messages.information(W("Žiadne nové príspevky k diskusii ") + "\"" + Trim(subject) + "\"" + W(" neboli nájdené."));
  return r;
}

}  // namespace tarabuk
