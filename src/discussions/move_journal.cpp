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
#include "store/binary_io.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

constexpr const char* kMagic = "TARABUK-MOVE ";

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
  explicit Fields(const TableCursor& c)
      : od(c.fieldIndex("OD")), replyTo(c.fieldIndex("REPLY_TO")), datum(c.fieldIndex("DATUM")),
        vec(c.fieldIndex("VEC")), text(c.fieldIndex("SPRAVA")) {}
};

PostKey keyOf(TableCursor& c, std::uint32_t row) {
  const Fields f(c);
  return {c.rowText(row, f.od), c.table()->day(row, f.datum), c.rowText(row, f.vec)};
}

bool attached(TableCursor& unsorted, std::uint32_t row) {
  return unsorted.rowText(row, Fields(unsorted).replyTo) == "*";
}

// A note of many moves spans many pages of the file, and a kill can cut its
// write between them: its items carry a check sum of themselves.
constexpr char kBatch = 'B';

std::uint64_t checkSum(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The entry: a kind, then items, each as its length, a colon and its bytes.
class Entry {
public:
  explicit Entry(char kind) : kind_(kind) {}
  Entry& add(const std::string& item) {
    items_ += std::to_string(item.size()) + ":" + item;
    return *this;
  }
  Entry& add(std::int64_t n) { return add(std::to_string(n)); }
  Entry& add(const PostKey& k) { return add(k.od).add(k.day).add(k.vec); }
  std::string bytes() const {
    std::string text(1, kind_);
    if (kind_ == kBatch) {
      const std::string sum = std::to_string(checkSum(items_));
      text += std::to_string(sum.size()) + ":" + sum;
    }
    text += items_;
    return kMagic + std::to_string(text.size()) + "\n" + text;
  }

private:
  char kind_;
  std::string items_;
};

struct ReadEntry {
  char kind = 0;
  std::vector<std::string> items;
  std::optional<std::int64_t> number(std::size_t i) const {
    if (i >= items.size() || items[i].empty() || items[i].size() > 18) return std::nullopt;
    std::int64_t n = 0;
    std::size_t k = 0;
    const bool negative = items[i][0] == '-';
    if (negative) ++k;
    if (k == items[i].size()) return std::nullopt;
    for (; k < items[i].size(); ++k) {
      if (items[i][k] < '0' || items[i][k] > '9') return std::nullopt;
      n = n * 10 + (items[i][k] - '0');
    }
    return negative ? -n : n;
  }
  std::optional<PostKey> key(std::size_t i) const {
    const auto day = number(i + 1);
    if (i + 2 >= items.size() || !day) return std::nullopt;
    return PostKey{items[i], static_cast<std::int32_t>(*day), items[i + 2]};
  }
};

// A torn or foreign file reads as no entry.
std::optional<ReadEntry> readEntry(const std::filesystem::path& path) {
  std::string bytes;
  {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[4096];
    for (;;) {
      const ssize_t r = ::read(fd, buffer, sizeof buffer);
      if (r <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(r));
      if (bytes.size() > (64u << 20)) break;
    }
    ::close(fd);
  }
  const std::string magic = kMagic;
  if (bytes.compare(0, magic.size(), magic) != 0) return std::nullopt;
  const auto eol = bytes.find('\n', magic.size());
  if (eol == std::string::npos) return std::nullopt;
  ReadEntry head;
  head.items.push_back(bytes.substr(magic.size(), eol - magic.size()));
  const auto length = head.number(0);
  if (!length || *length < 1 || bytes.size() - eol - 1 < static_cast<std::size_t>(*length)) return std::nullopt;
  const std::string text = bytes.substr(eol + 1, static_cast<std::size_t>(*length));
  ReadEntry e;
  e.kind = text[0];
  for (std::size_t at = 1; at < text.size();) {
    const auto colon = text.find(':', at);
    if (colon == std::string::npos) return std::nullopt;
    ReadEntry size;
    size.items.push_back(text.substr(at, colon - at));
    const auto n = size.number(0);
    if (!n || *n < 0 || text.size() - colon - 1 < static_cast<std::size_t>(*n)) return std::nullopt;
    e.items.push_back(text.substr(colon + 1, static_cast<std::size_t>(*n)));
    at = colon + 1 + static_cast<std::size_t>(*n);
    if (e.kind == kBatch && e.items.size() == 1 &&
        e.items[0] != std::to_string(checkSum(std::string_view(text).substr(at))))
      return std::nullopt;
  }
  return e;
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
// A mark writes the marker and empties the text in one record. A kill can
// still cut that write where the record crosses a page of the file: the
// marker is there, the text is not emptied. Such a mark is not whole.
bool notWhollyAttached(TableCursor& c, std::uint32_t row) {
  return !attached(c, row) || !c.rowText(row, Fields(c).text).empty();
}

// Marks the posts of rows attached through the cursor, then puts the
// cursor's filter, order and current record back as they were, also when a
// mark cannot be written.
void markAttached(TableCursor& unsorted, const std::vector<std::uint32_t>& rows) {
  const std::string filterText = unsorted.filterText();
  const bool filtered = unsorted.filtered();
  const std::string indexName = unsorted.indexName();
  const std::int64_t current = unsorted.hasCurrent() ? unsorted.recNo() - 1 : -1;
  const auto restore = [&] {
    unsorted.setIndexName(indexName);
    unsorted.setFilterText(filterText);
    unsorted.setFiltered(filtered);
    if (current < 0) return;
    for (int p = 0; p < unsorted.recordCount(); ++p)
      if (unsorted.rowAt(p) == static_cast<std::uint32_t>(current)) {
        unsorted.moveTo(p);
        break;
      }
  };
  unsorted.setFiltered(false);
  unsorted.setIndexName("");
  try {
    for (const std::uint32_t row : rows) {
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
        MarkAttached(unsorted);
      }
    }
  } catch (...) {
    // The mark that failed is not tried again when the cursor next moves.
    unsorted.cancel();
    restore();
    throw;
  }
  restore();
}

// The note of many new discussions: the copies went out together, counted
// by one write of the sorted table's header, so either every one of them is
// the sorted table's last records, in the noted order, or none landed. The
// posts whose copies landed and whose marks are not whole, in rising order.
std::vector<std::uint32_t> unfinishedDiscussions(TableCursor& sorted, TableCursor& unsorted, const ReadEntry& e) {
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
  std::vector<std::uint32_t> unmarked;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = 1 + i * kItems;
    const auto key = e.key(at + 1);
    if (!key || keyOf(sorted, copies[i]) != *key) return {};
    const auto hint = e.number(at);
    std::optional<std::uint32_t> post;
    if (hint && *hint >= 0 && *hint < ut.rowCount() && !ut.deleted(static_cast<std::uint32_t>(*hint)) &&
        keyOf(unsorted, static_cast<std::uint32_t>(*hint)) == *key)
      post = static_cast<std::uint32_t>(*hint);
    else
      post = findRow(unsorted, std::nullopt, *key, anyRow);
    if (!post || !notWhollyAttached(unsorted, *post)) continue;
    if (sorted.rowText(copies[i], s.text) != unsorted.rowText(*post, u.text)) continue;
    unmarked.push_back(*post);
  }
  std::sort(unmarked.begin(), unmarked.end());
  return unmarked;
}

// The posts of the note whose copies landed and whose marks are not whole:
// the ones a finished move marks. A move whose copy did not land leaves its
// post unsorted, for the next run to move.
std::vector<std::uint32_t> unfinishedMoves(TableCursor& sorted, TableCursor& unsorted) {
  const auto e = readEntry(MoveJournalPath(unsorted.folder()));
  if (e && e->kind == kBatch) return unfinishedDiscussions(sorted, unsorted, *e);
  if (!e || (e->kind != 'D' && e->kind != 'R')) return {};
  const auto postKey = e->key(1);
  if (!postKey) return {};
  const auto post = findRow(unsorted, e->number(0), *postKey, notWhollyAttached);
  if (!post) return {};  // the move was whole, or the post is gone
  const Fields u(unsorted), s(sorted);
  Table& st = *sorted.table();

  bool copied = false;
  if (e->kind == 'D') {
    // The copy is the last record of the sorted table when it landed.
    std::uint32_t last = st.rowCount();
    while (last > 0 && st.deleted(last - 1)) --last;
    copied = last > 0 && keyOf(sorted, last - 1) == *postKey &&
             sorted.rowText(last - 1, s.text) == unsorted.rowText(*post, u.text);
  } else {
    const auto discussionKey = e->key(5);
    const auto before = e->number(8);
    if (!discussionKey || !before) return {};
    const auto discussion = findRow(sorted, e->number(4), *discussionKey, anyRow);
    if (!discussion) return {};
    const std::string block = ReplyBlock(unsorted.rowText(*post, u.od), unsorted.rowText(*post, u.replyTo),
                                         unsorted.rowText(*post, u.text));
    const std::string text = sorted.rowText(*discussion, s.text);
    copied = text.size() == static_cast<std::size_t>(*before) + block.size() &&
             text.compare(text.size() - block.size(), block.size(), block) == 0;
  }
  if (!copied) return {};
  return {*post};
}

}  // namespace

std::filesystem::path MoveJournalPath(const std::filesystem::path& folder) { return folder / "zaradene.jrn"; }

bool FinishInterruptedMove(TableCursor& sorted, TableCursor& unsorted) {
  if (!sorted.isOpen() || !unsorted.isOpen()) return false;
  const std::vector<std::uint32_t> posts = unfinishedMoves(sorted, unsorted);
  if (posts.empty()) return false;
  if (unsorted.table()->readOnly()) {
    // The files say what they say; the reader learns why a post shows twice.
    const std::string vec = unsorted.rowText(posts.front(), Fields(unsorted).vec);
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
  write(Entry('D').add(row).add(key).bytes());
}

void MoveJournal::keepNotes(bool on) {
  keeping_ = on;
  kept_.clear();
}

void MoveJournal::writeKeptNotes() {
  if (kept_.empty()) return;
  Entry e(kBatch);
  for (const auto& k : kept_) e.add(k.row).add(k.od).add(k.day).add(k.vec);
  write(e.bytes());
}

void MoveJournal::noteReply(std::size_t length) {
  // A discussion's text may grow by many replies between two notes, which
  // the finishing of a note of many moves does not follow.
  if (keeping_) throw std::logic_error("replies are noted one at a time");
  const auto row = static_cast<std::uint32_t>(unsorted_.recNo() - 1);
  const auto discussion = static_cast<std::uint32_t>(sorted_.recNo() - 1);
  write(Entry('R')
            .add(row)
            .add(keyOf(unsorted_, row))
            .add(discussion)
            .add(keyOf(sorted_, discussion))
            .add(static_cast<std::int64_t>(length))
            .bytes());
}

void MoveJournal::finish() {
  file_.reset();
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace tarabuk
