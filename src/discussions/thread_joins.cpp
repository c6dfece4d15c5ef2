#include "discussions/thread_joins.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "discussions/discussion_ops.h"
#include "discussions/discussion_text.h"
#include "discussions/move_journal.h"
#include "store/filter.h"
#include "store/post_tables.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "util/date.h"

namespace tarabuk {
namespace {

int fieldOrNone(const TableCursor& c, const char* name) { return c.hasField(name) ? c.fieldIndex(name) : -1; }

// The cursor's index as the table numbers it; -1 for record order.
int indexOf(TableCursor& c) { return c.indexName().empty() ? -1 : c.table()->indexNumber(c.indexName()); }

}  // namespace

ThreadJoins::ThreadJoins(TableCursor& sorted, TableCursor& unsorted, MoveJournal& journal,
                         std::function<void()> beforeMove)
    : sorted_(sorted), unsorted_(unsorted), journal_(journal), beforeMove_(std::move(beforeMove)) {
  replyTo_ = unsorted.fieldIndex(post_field::kAddress);
  od_ = unsorted.fieldIndex(post_field::kSender);
  datum_ = unsorted.fieldIndex(post_field::kDay);
  vec_ = unsorted.fieldIndex(post_field::kSubject);
  id_ = fieldOrNone(unsorted, kMessageIdField);
  answered_ = fieldOrNone(unsorted, kAnsweredField);
  discussion_ = fieldOrNone(unsorted, kDiscussionField);
  available_ = id_ >= 0 && answered_ >= 0 && discussion_ >= 0;
}

bool ThreadJoins::attached(std::uint32_t row) const { return unsorted_.table()->text(row, replyTo_) == "*"; }

std::optional<std::uint32_t> ThreadJoins::sortedRowOf(std::int64_t discussion) {
  Table& st = *sorted_.table();
  const int evcis = sorted_.fieldIndex(post_field::kRecordNumber);
  for (const std::uint32_t row : st.rowsWithKey(evcis, Table::NumberKey(static_cast<double>(discussion))))
    if (!st.deleted(row) && st.number(row, evcis) == static_cast<double>(discussion)) return row;
  return std::nullopt;
}

std::int64_t ThreadJoins::attachedDiscussion(std::uint32_t row) {
  Table& ut = *unsorted_.table();
  if (const auto n = ut.number(row, discussion_); n && *n >= 1) {
    const auto d = static_cast<std::int64_t>(*n);
    return sortedRowOf(d) ? d : 0;
  }
  // Attached before the discussion was kept with it: a question's copy has
  // its sender, day and subject. A reply attached then is not found.
  Table& st = *sorted_.table();
  const int sOd = sorted_.fieldIndex(post_field::kSender), sDatum = sorted_.fieldIndex(post_field::kDay), sVec = sorted_.fieldIndex(post_field::kSubject);
  const std::string vec(ut.text(row, vec_));
  const std::string od(ut.text(row, od_));
  const std::int32_t day = ut.day(row, datum_);
  const std::vector<std::uint32_t> rows = st.rowsWithKey(sVec, Table::TextKey(vec));
  for (const std::uint32_t r : rows)
    if (!st.deleted(r) && st.day(r, sDatum) == day && st.text(r, sVec) == vec && st.text(r, sOd) == od) {
      const auto n = st.number(r, sorted_.fieldIndex(post_field::kRecordNumber));
      return n && *n >= 1 ? static_cast<std::int64_t>(*n) : 0;
    }
  return 0;
}

std::vector<std::uint32_t> ThreadJoins::namedPosts(std::uint32_t row) {
  std::vector<std::uint32_t> named;
  Table& ut = *unsorted_.table();
  const std::string field(ut.text(row, answered_));
  for (const std::string_view hash : AnsweredHashes(field)) {
    const std::vector<std::uint32_t> rows = ut.rowsWithKey(id_, Table::TextKey(hash));
    for (const std::uint32_t r : rows)
      if (r != row && !ut.deleted(r) && ut.text(r, id_) == hash &&
          std::find(named.begin(), named.end(), r) == named.end())
        named.push_back(r);
  }
  return named;
}

bool ThreadJoins::namesKnownPost(std::uint32_t row) { return available_ && !namedPosts(row).empty(); }

std::int64_t ThreadJoins::discussionOf(std::uint32_t start) {
  if (!available_) return 0;
  if (attached(start)) return attachedDiscussion(start);
  if (const auto it = found_.find(start); it != found_.end()) return it->second.discussion;
  // A walk down the named posts with a stack of its own: a thread may be
  // thousands of posts deep.
  struct Frame {
    std::uint32_t row;
    std::vector<std::uint32_t> named;
    std::size_t next = 0;
    // A named post was still being looked at below (names that go round
    // in a loop): a "none" is not kept then, as it may be one only from
    // where the walk came.
    bool unsure = false;
  };
  std::vector<Frame> stack;
  std::unordered_set<std::uint32_t> open;
  const auto push = [&](std::uint32_t row) {
    open.insert(row);
    stack.push_back({row, namedPosts(row)});
  };
  push(start);
  std::int64_t outcome = 0;
  bool outcomeUnsure = false, returning = false;
  while (!stack.empty()) {
    const std::size_t top = stack.size() - 1;
    std::int64_t d = 0;
    std::uint32_t via = 0;
    if (returning) {
      returning = false;
      stack[top].unsure = stack[top].unsure || outcomeUnsure;
      if (outcome > 0) {
        d = outcome;
        via = stack[top].named[stack[top].next - 1];
      }
    }
    bool descended = false;
    while (d == 0 && stack[top].next < stack[top].named.size()) {
      const std::uint32_t x = stack[top].named[stack[top].next++];
      if (attached(x)) {
        d = attachedDiscussion(x);
      } else if (const auto it = found_.find(x); it != found_.end()) {
        d = it->second.discussion;
      } else if (open.contains(x)) {
        stack[top].unsure = true;
        continue;
      } else {
        push(x);
        descended = true;
        break;
      }
      if (d > 0) via = x;
    }
    if (descended) continue;
    const Frame done = std::move(stack.back());
    stack.pop_back();
    open.erase(done.row);
    if (d > 0 || !done.unsure) found_[done.row] = {d, via};
    outcome = d;
    outcomeUnsure = d == 0 && done.unsure;
    returning = true;
  }
  return outcome;
}

void ThreadJoins::selectUnattached() {
  unsorted_.setFilterText("not (REPLY_TO='*')");
  unsorted_.setFiltered(true);
  // What was found before holds posts moved since.
  found_.clear();
  threaded_.reset();
  pending_.reset();
  followers_.reset();
}

const std::vector<std::uint32_t>& ThreadJoins::threaded() {
  if (!threaded_) {
    threaded_.emplace();
    place_.clear();
    if (available_) {
      Table& ut = *unsorted_.table();
      for (int p = 0; p < unsorted_.recordCount(); ++p) {
        const std::uint32_t row = unsorted_.rowAt(p);
        if (ut.text(row, answered_).empty() || attached(row)) continue;
        place_[row] = threaded_->size();
        threaded_->push_back(row);
      }
    }
  }
  return *threaded_;
}

bool ThreadJoins::moveOne(std::uint32_t row) {
  if (attached(row)) return false;
  if (beforeMove_) beforeMove_();
  if (!unsorted_.moveToRow(row)) return false;
  AppendReply(sorted_, unsorted_, &journal_);
  return true;
}

int ThreadJoins::moveChain(std::uint32_t row, std::int64_t discussion) {
  // The posts it joins through go first, the earliest first, so that a
  // discussion's text reads as the thread went.
  std::vector<std::uint32_t> chain;
  for (std::uint32_t at = row; !attached(at);) {
    chain.push_back(at);
    const auto it = found_.find(at);
    if (it == found_.end() || it->second.discussion != discussion) break;
    at = it->second.via;
  }
  int moved = 0;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) moved += moveOne(*it) ? 1 : 0;
  return moved;
}

const std::map<std::int64_t, std::vector<std::uint32_t>>& ThreadJoins::pending() {
  // Which discussion a post joins does not depend on the posts moved before
  // it: found once, in the unsorted cursor's order, the lists stay right
  // while posts are moved (a moved one is passed over), and a rerun after a
  // kill finds the same lists less what was moved.
  if (!pending_) {
    pending_.emplace();
    for (const std::uint32_t row : threaded())
      if (!attached(row))
        if (const std::int64_t d = discussionOf(row); d > 0) (*pending_)[d].push_back(row);
  }
  return *pending_;
}

int ThreadJoins::joinRows(const std::vector<std::uint32_t>& rows, std::int64_t discussion) {
  int moved = 0;
  for (const std::uint32_t row : rows)
    if (!attached(row)) moved += moveChain(row, discussion);
  return moved;
}

int ThreadJoins::joinAllBut(const std::unordered_set<std::int64_t>& later) {
  if (!available_) return 0;
  // One discussion after another, so that each discussion's text grows by
  // all its replies at once (it moves to the end of the memo file once, not
  // once per reply).
  int moved = 0;
  for (const auto& [d, rows] : pending()) {
    if (later.contains(d)) continue;
    if (const auto at = sortedRowOf(d); at && sorted_.moveToRow(*at)) moved += joinRows(rows, d);
  }
  return moved;
}

int ThreadJoins::joinIntoCurrent() {
  if (!available_ || !sorted_.hasCurrent()) return 0;
  const std::int64_t current = DiscussionNumber(sorted_);
  const auto& all = pending();
  const auto it = all.find(current);
  return it == all.end() ? 0 : joinRows(it->second, current);
}

int ThreadJoins::joinFollowers(std::uint32_t row) {
  if (!available_) return 0;
  Table& ut = *unsorted_.table();
  const std::string id(ut.text(row, id_));
  if (id.empty()) return 0;
  if (!followers_) {
    followers_.emplace();
    for (const std::uint32_t r : threaded()) {
      const std::string field(ut.text(r, answered_));
      for (const std::string_view hash : AnsweredHashes(field)) (*followers_)[std::string(hash)].push_back(r);
    }
  }
  // Every unattached post that names this one, or one of those, is looked
  // at anew: until now, this one led nowhere.
  std::vector<std::uint32_t> reached;
  std::unordered_set<std::uint32_t> seen;
  std::vector<std::string> ids{id};
  while (!ids.empty()) {
    const std::string next = std::move(ids.back());
    ids.pop_back();
    const auto it = followers_->find(next);
    if (it == followers_->end()) continue;
    for (const std::uint32_t r : it->second) {
      if (!seen.insert(r).second || attached(r)) continue;
      if (const auto f = found_.find(r); f != found_.end()) {
        if (f->second.discussion > 0) continue;  // it joins another discussion
        found_.erase(f);
      }
      reached.push_back(r);
      if (const std::string_view rid = ut.text(r, id_); !rid.empty()) ids.emplace_back(rid);
    }
  }
  // In the order the header pass takes them, as a rerun after a kill here
  // would.
  std::sort(reached.begin(), reached.end(), [&](std::uint32_t a, std::uint32_t b) { return place_[a] < place_[b]; });
  const std::int64_t current = DiscussionNumber(sorted_);
  int moved = 0;
  for (const std::uint32_t r : reached)
    if (!attached(r) && discussionOf(r) == current) moved += moveChain(r, current);
  return moved;
}

int ThreadJoins::joinBySubject() {
  if (!sorted_.hasCurrent()) return 0;
  Table& ut = *unsorted_.table();
  const Filter filter = Filter::Parse(ReplyFilter(sorted_.fieldText(post_field::kSubject), sorted_.fieldDate(post_field::kDay)),
                                      unsorted_.fields(), ShortDateFormat(), Filter::Constants::Exact);
  std::vector<std::uint32_t> rows;
  if (auto candidates = filter.candidates(ut)) {
    rows = std::move(*candidates);
  } else {
    for (std::uint32_t r = 0; r < ut.rowCount(); ++r) rows.push_back(r);
  }
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](std::uint32_t r) { return ut.deleted(r) || !filter.matches(ut, r); }),
             rows.end());
  ut.sortRows(indexOf(unsorted_), rows);
  const std::int64_t current = DiscussionNumber(sorted_);
  int moved = 0;
  for (const std::uint32_t row : rows) {
    if (attached(row)) continue;  // joined meanwhile through a reply before it
    if (const std::int64_t d = discussionOf(row); d > 0 && d != current) continue;
    if (!moveOne(row)) continue;
    ++moved;
    moved += joinFollowers(row);
  }
  return moved;
}

}  // namespace tarabuk
