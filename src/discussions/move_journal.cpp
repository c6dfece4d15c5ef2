#include "discussions/move_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "discussions/discussion_ops.h"
#include "discussions/discussion_text.h"
#include "discussions/journal_entry.h"
#include "store/binary_io.h"
#include "store/cursor_place.h"
#include "store/post_tables.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/fault_point.h"

namespace tarabuk {
namespace {

// Sender, day and subject as the table holds them: what tells one post from
// another (the importers store no two posts that share all three).
struct PostKey {
  std::string od;
  std::int32_t day = 0;
  std::string vec;
  bool operator==(const PostKey&) const = default;
};

struct Fields {
  int od, replyTo, datum, vec, text;
  int discussion;  // -1 in a table without the field
  explicit Fields(const TableCursor& c)
      : od(c.fieldIndex(post_field::kSender)), replyTo(c.fieldIndex(post_field::kAddress)), datum(c.fieldIndex(post_field::kDay)),
        vec(c.fieldIndex(post_field::kSubject)), text(c.fieldIndex(post_field::kText)),
        discussion(c.hasField(kDiscussionField) ? c.fieldIndex(kDiscussionField) : -1) {}
};

// A post noted for a move and the discussion it goes into.
struct Move {
  std::uint32_t post;
  std::int64_t discussion;
  bool operator<(const Move& o) const { return post < o.post; }
};

// The EVCIS of a discussion's row.
std::int64_t discussionNumber(TableCursor& sorted, std::uint32_t row) {
  const auto n = sorted.table()->number(row, sorted.fieldIndex(post_field::kRecordNumber));
  return n && *n >= 1 ? static_cast<std::int64_t>(*n) : static_cast<std::int64_t>(row) + 1;
}

PostKey keyOf(TableCursor& c, std::uint32_t row) {
  const Fields f(c);
  return {c.rowText(row, f.od), c.table()->day(row, f.datum), c.rowText(row, f.vec)};
}

bool attached(TableCursor& unsorted, std::uint32_t row) {
  return unsorted.rowText(row, Fields(unsorted).replyTo) == "*";
}

// A post's key as items of an entry.
JournalEntry& addKey(JournalEntry& e, const PostKey& k) { return e.add(k.od).add(k.day).add(k.vec); }
std::optional<PostKey> keyAt(const ReadJournalEntry& e, std::size_t i) {
  const auto day = e.number(i + 1);
  if (i + 2 >= e.items.size() || !day) return std::nullopt;
  return PostKey{e.items[i], static_cast<std::int32_t>(*day), e.items[i + 2]};
}

// The row that holds the post: the noted one when it still does, else the
// first that does (the table may have been packed since).
std::optional<std::uint32_t> findRow(TableCursor& c, std::optional<std::int64_t> hint, const PostKey& key,
                                     bool (*usable)(TableCursor&, std::uint32_t)) {
  Table& t = *c.table();
  const auto fits = [&](std::uint32_t row) { return !t.deleted(row) && keyOf(c, row) == key && usable(c, row); };
  if (hint && *hint >= 0 && *hint < t.rowCount() && fits(static_cast<std::uint32_t>(*hint)))
    return static_cast<std::uint32_t>(*hint);
  for (std::uint32_t row = 0; row < t.rowCount(); ++row)
    if (fits(row)) return row;
  return std::nullopt;
}

bool anyRow(TableCursor&, std::uint32_t) { return true; }
// A mark writes the marker, empties the text and names the discussion in
// one record. A kill can still cut that write where the record crosses a
// page of the file: the marker is there, the text is not emptied or the
// discussion not named. Such a mark is not whole.
bool discussionNamed(TableCursor& c, std::uint32_t row) {
  const int f = Fields(c).discussion;
  return f < 0 || c.table()->number(row, f).has_value();
}
bool notWhollyAttached(TableCursor& c, std::uint32_t row) {
  return !attached(c, row) || !c.rowText(row, Fields(c).text).empty() || !discussionNamed(c, row);
}

// Marks the posts of moves attached through the cursor, then puts the
// cursor's filter, order and current record back as they were, also when a
// mark cannot be written.
void markAttached(TableCursor& unsorted, const std::vector<Move>& moves) {
  CursorPlace place(unsorted);
  unsorted.setFiltered(false);
  unsorted.setIndexName("");
  try {
    for (const Move& move : moves) {
      const std::uint32_t row = move.post;
      // Record order: the rows stand in rising order.
      int lo = 0, hi = unsorted.recordCount();
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (unsorted.rowAt(mid) < row)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo < unsorted.recordCount() && unsorted.rowAt(lo) == row) {
        unsorted.moveTo(lo);
        MarkAttached(unsorted, move.discussion);
      }
    }
  } catch (...) {
    // The mark that failed is not tried again when the cursor next moves.
    unsorted.cancel();
    place.restore();
    throw;
  }
  place.restore();
}

// The note of many new discussions: the copies went out together, counted
// by one write of the sorted table's header, so either every one of them is
// the sorted table's last records, in the noted order, or none landed. The
// posts whose copies landed and whose marks are not whole, in rising order.
std::vector<Move> unfinishedDiscussions(TableCursor& sorted, TableCursor& unsorted, const ReadJournalEntry& e) {
  constexpr std::size_t kItems = 4;  // row, then the post's key
  if (e.items.empty() || (e.items.size() - 1) % kItems != 0) return {};
  const std::size_t n = (e.items.size() - 1) / kItems;
  Table& st = *sorted.table();
  Table& ut = *unsorted.table();
  std::vector<std::uint32_t> copies;
  for (std::uint32_t row = st.rowCount(); row > 0 && copies.size() < n; --row)
    if (!st.deleted(row - 1)) copies.push_back(row - 1);
  if (copies.size() < n) return {};
  std::reverse(copies.begin(), copies.end());
  const Fields u(unsorted), s(sorted);
  std::vector<Move> unmarked;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = 1 + i * kItems;
    const auto key = keyAt(e, at + 1);
    if (!key || keyOf(sorted, copies[i]) != *key) return {};
    const auto hint = e.number(at);
    std::optional<std::uint32_t> post;
    if (hint && *hint >= 0 && *hint < ut.rowCount() && !ut.deleted(static_cast<std::uint32_t>(*hint)) &&
        keyOf(unsorted, static_cast<std::uint32_t>(*hint)) == *key)
      post = static_cast<std::uint32_t>(*hint);
    else
      post = findRow(unsorted, std::nullopt, *key, anyRow);
    if (!post || !notWhollyAttached(unsorted, *post)) continue;
    // A marker that landed tells of a copy that landed, also where the cut
    // fell inside the text's block number and left it naming another block.
    if (!attached(unsorted, *post) && sorted.rowText(copies[i], s.text) != unsorted.rowText(*post, u.text)) continue;
    unmarked.push_back({*post, discussionNumber(sorted, copies[i])});
  }
  std::sort(unmarked.begin(), unmarked.end());
  return unmarked;
}

// The posts of the note whose copies landed and whose marks are not whole:
// the ones a finished move marks. A move whose copy did not land leaves its
// post unsorted, for the next run to move.
std::vector<Move> unfinishedMoves(TableCursor& sorted, TableCursor& unsorted) {
  const auto e = ReadJournalFile(MoveJournalPath(unsorted.folder()));
  if (e && e->kind == kBatchEntry) return unfinishedDiscussions(sorted, unsorted, *e);
  if (!e || (e->kind != 'D' && e->kind != 'R')) return {};
  const auto postKey = keyAt(*e, 1);
  if (!postKey) return {};
  const auto post = findRow(unsorted, e->number(0), *postKey, notWhollyAttached);
  if (!post) return {};  // the move was whole, or the post is gone
  // The marker goes after the copy: a mark cut short is finished, whatever
  // the cut left of the sender's address or of the text's block number (or
  // of the discussion's number).
  const bool marked = attached(unsorted, *post);
  const Fields u(unsorted), s(sorted);
  Table& st = *sorted.table();

  bool copied = false;
  std::int64_t into = 0;
  if (e->kind == 'D') {
    // The copy is the last record of the sorted table when it landed.
    std::uint32_t last = st.rowCount();
    while (last > 0 && st.deleted(last - 1)) --last;
    if (last > 0) into = discussionNumber(sorted, last - 1);
    if (marked) return {{*post, into}};
    copied = last > 0 && keyOf(sorted, last - 1) == *postKey &&
             sorted.rowText(last - 1, s.text) == unsorted.rowText(*post, u.text);
  } else {
    const auto discussionKey = keyAt(*e, 5);
    const auto before = e->number(8);
    const auto discussion = discussionKey ? findRow(sorted, e->number(4), *discussionKey, anyRow) : std::nullopt;
    if (discussion) into = discussionNumber(sorted, *discussion);
    if (marked) return {{*post, into}};
    if (!discussion || !before) return {};
    const auto from = static_cast<std::size_t>(*before);
    // A rewrite of the discussion's record cut inside its text's block
    // number leaves the record naming a text that does not begin as the one
    // at the note's block: the record gets that block back, and what landed
    // there decides as it would have. (The start-up pack waits while the
    // note is left, so the block still holds its text.)
    if (const auto noted = e->number(9); noted && *noted > 0 && !st.readOnly()) {
      const auto block = static_cast<std::uint32_t>(*noted);
      const std::string atNoted = st.memoAt(block);
      if (st.memoBlock(*discussion, s.text) != block && atNoted.size() >= from &&
          sorted.rowText(*discussion, s.text).compare(0, from, atNoted, 0, from) != 0) {
        auto values = st.loadRow(*discussion);
        const auto loaded = values;
        values[static_cast<std::size_t>(s.text)].memoBlock = block;
        st.updateRow(*discussion, values, loaded);
        st.flush();
      }
    }
    // The block with the address it names itself: a mark cut short may have
    // overwritten the start of the post's own.
    const std::string sender = unsorted.rowText(*post, u.od);
    const std::string text = sorted.rowText(*discussion, s.text);
    const std::size_t at = from + ReplyBlockAddressAt(sender);
    const std::size_t end = at <= text.size() ? text.find('\r', at) : std::string::npos;
    copied = end != std::string::npos &&
             text.compare(from, std::string::npos,
                          ReplyBlock(sender, text.substr(at, end - at), unsorted.rowText(*post, u.text))) == 0;
  }
  if (!copied) return {};
  return {{*post, into}};
}

}  // namespace


bool FinishInterruptedMove(TableCursor& sorted, TableCursor& unsorted) {
  if (!sorted.isOpen() || !unsorted.isOpen()) return false;
  const std::vector<Move> posts = unfinishedMoves(sorted, unsorted);
  if (posts.empty()) return false;
  if (unsorted.table()->readOnly()) {
    // The files say what they say; the reader learns why a post shows twice.
    const std::string vec = unsorted.rowText(posts.front().post, Fields(unsorted).vec);
    const bool one = posts.size() == 1;
    unsorted.addNotice((one ? W("Presun príspevku „") + vec + W("“ do diskusie")
                            : W("Presun ") + std::to_string(posts.size()) + W(" príspevkov (prvý „") + vec +
                                  W("“) do diskusií")) +
                       W(" sa prerušil a nedokončí sa, kým sa tabuľka ") + Table::BaseNameOf(unsorted.tableName()) +
                       W(" dá len čítať: ") +
                       (one ? W("príspevok sa dovtedy ukazuje aj medzi nezaradenými, aj v diskusii.")
                            : W("príspevky sa dovtedy ukazujú aj medzi nezaradenými, aj v diskusiách.")));
    return false;
  }
  markAttached(unsorted, posts);
  unsorted.flush();
  return true;
}

MoveJournal::MoveJournal(TableCursor& sorted, TableCursor& unsorted)
    : sorted_(sorted), unsorted_(unsorted), path_(MoveJournalPath(unsorted.folder())) {
  FinishInterruptedMove(sorted_, unsorted_);
}

MoveJournal::~MoveJournal() = default;

void MoveJournal::write(const std::string& entry) {
  if (!file_) file_ = std::make_unique<File>(path_.string(), File::Mode::Create);
  // The entry tells its own length, so what an earlier, longer one left
  // behind it does not count; a crash only has to find this one whole.
  file_->writeAt(0, entry.data(), entry.size());
}

void MoveJournal::noteDiscussion() {
  const auto row = static_cast<std::uint32_t>(unsorted_.recNo() - 1);
  PostKey key = keyOf(unsorted_, row);
  if (keeping_) {
    kept_.push_back({row, std::move(key.od), key.day, std::move(key.vec)});
    return;
  }
  JournalEntry e('D');
  addKey(e.add(row), key);
  write(e.bytes());
}

void MoveJournal::keepNotes(bool on) {
  keeping_ = on;
  kept_.clear();
}

void MoveJournal::writeKeptNotes() {
  if (kept_.empty()) return;
  JournalEntry e(kBatchEntry);
  for (const auto& k : kept_) e.add(k.row).add(k.od).add(k.day).add(k.vec);
  write(e.bytes());
}

void MoveJournal::noteReply(std::size_t length) {
  // A discussion's text may grow by many replies between two notes, which
  // the finishing of a note of many moves does not follow.
  if (keeping_) throw std::logic_error("replies are noted one at a time");
  const auto row = static_cast<std::uint32_t>(unsorted_.recNo() - 1);
  const auto discussion = static_cast<std::uint32_t>(sorted_.recNo() - 1);
  JournalEntry e('R');
  addKey(e.add(row), keyOf(unsorted_, row));
  addKey(e.add(discussion), keyOf(sorted_, discussion));
  e.add(static_cast<std::int64_t>(length));
  // The block the discussion's text starts at now, for a rewrite of its
  // record that a crash cuts inside the block number.
  write(e.add(static_cast<std::int64_t>(sorted_.table()->memoBlock(discussion, Fields(sorted_).text))).bytes());
}

void MoveJournal::finish() {
  file_.reset();
  std::error_code ec;
  FaultPoint();
  std::filesystem::remove(path_, ec);
}

}  // namespace tarabuk
