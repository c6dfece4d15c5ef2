#include "discussions/move_journal_check.h"

#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "discussions/journal_entry.h"
#include "discussions/move_journal.h"
#include "store/binary_io.h"
#include "store/post_tables.h"
#include "store/store_error.h"
#include "store/table_cursor.h"
#include "util/atomic_file.h"
#include "util/cp1250.h"
#include "util/fault_point.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

// A moved post as the note names it: the row it had, and what tells it
// from other posts.
struct NotedPost {
  std::optional<std::int64_t> row;
  std::string od, vec;
  std::int32_t day = 0;
  std::string what;  // the move, for the line
  // The rows of the unsorted table that have its key: the noted one, or the
  // first one.
  std::optional<bool> atRowWhole, firstWhole;
};

std::string keyText(const std::string& od, std::int32_t day, const std::string& vec) {
  return od + '\0' + std::to_string(day) + '\0' + vec;
}

std::string postText(std::int64_t row, const std::string& vec) {
  return W("záznam ") + std::to_string(row + 1) + W(" tabuľky nezaradene, „") + vec + W("“");
}

// The noted posts of a note, with the move each is in.
std::vector<NotedPost> notedPosts(const ReadJournalEntry& note) {
  std::vector<NotedPost> posts;
  auto post = [&](std::size_t at) -> std::optional<NotedPost> {
    if (at + 4 > note.items.size()) return std::nullopt;
    const auto day = note.number(at + 2);
    if (!day) return std::nullopt;
    NotedPost p;
    p.row = note.number(at);
    p.od = note.items[at + 1];
    p.day = static_cast<std::int32_t>(*day);
    p.vec = note.items[at + 3];
    return p;
  };
  if (note.kind == 'D') {
    if (auto p = post(0)) {
      p->what = W("presun príspevku (") + postText(p->row.value_or(-1), p->vec) + W(") do novej diskusie sa nedokončil");
      posts.push_back(std::move(*p));
    }
  } else if (note.kind == 'R') {
    if (auto p = post(0); p && note.items.size() >= 9) {
      const auto discussion = note.number(4);
      p->what = W("pripojenie odpovede (") + postText(p->row.value_or(-1), p->vec) + W(") k diskusii (záznam ") +
                std::to_string(discussion.value_or(-1) + 1) + W(" tabuľky zaradene, „") + note.items[7] +
                W("“) sa nedokončilo");
      posts.push_back(std::move(*p));
    }
  } else if (note.kind == kBatchEntry && !note.items.empty() && (note.items.size() - 1) % 4 == 0) {
    for (std::size_t at = 1; at < note.items.size(); at += 4)
      if (auto p = post(at)) {
        p->what = W("presun príspevku (") + postText(p->row.value_or(-1), p->vec) + W(") do novej diskusie sa nedokončil");
        posts.push_back(std::move(*p));
      }
  }
  return posts;
}

}  // namespace

std::vector<TableDamage> CheckMoveJournal(const fs::path& folder, const TableScan& unsorted) {
  const fs::path path = MoveJournalPath(folder);
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  const auto note = ReadJournalFile(path);
  if (!note) return {};
  auto posts = notedPosts(*note);
  if (posts.empty()) return {};
  std::unordered_map<std::string, std::vector<std::size_t>> byKey;
  for (std::size_t i = 0; i < posts.size(); ++i) byKey[keyText(posts[i].od, posts[i].day, posts[i].vec)].push_back(i);
  const auto& fields = unsorted.layout().fields;
  const int od = FieldNamed(fields, post_field::kSender), replyTo = FieldNamed(fields, post_field::kAddress), datum = FieldNamed(fields, post_field::kDay),
            vec = FieldNamed(fields, post_field::kSubject), text = FieldNamed(fields, post_field::kText);
  if (od < 0 || replyTo < 0 || datum < 0 || vec < 0 || text < 0) return {};
  const int discussion = FieldNamed(fields, kDiscussionField);
  unsorted.forEachRecord(
      [&](const ScannedRecord& r) {
        if (r.deleted) return;
        const auto& v = r.values;
        const auto it = byKey.find(keyText(v[od].text, v[datum].day, v[vec].text));
        if (it == byKey.end()) return;
        // Marked as moved, its text emptied and its discussion named in the
        // same write.
        const bool whole = v[replyTo].text == "*" && v[text].memoBlock == 0 &&
                           (discussion < 0 || v[discussion].number.has_value());
        for (const std::size_t i : it->second) {
          if (posts[i].row && *posts[i].row == r.row) posts[i].atRowWhole = whole;
          if (!posts[i].firstWhole) posts[i].firstWhole = whole;
        }
      },
      false);
  std::vector<TableDamage> out;
  const std::string file = PathText(path.filename().string());
  for (const auto& p : posts) {
    const auto whole = p.atRowWhole ? p.atRowWhole : p.firstWhole;
    if (whole && !*whole) out.push_back({file, 0, 0, p.what, ""});
  }
  return out;
}

JournalFinish FinishMoveJournal(const fs::path& folder) {
  const fs::path path = MoveJournalPath(folder);
  std::error_code ec;
  if (!fs::exists(path, ec)) return JournalFinish::NoNote;
  TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
  sorted.setFolder(folder);
  sorted.setTableName(kSortedTableName);
  unsorted.setFolder(folder);
  unsorted.setTableName(kUnsortedTableName);
  if (sorted.tableExists() && unsorted.tableExists()) {
    // Had alone, so that no sorting run writes a note of its own meanwhile.
    if (!sorted.ExclusiveTable() || !unsorted.ExclusiveTable()) return JournalFinish::TablesBusy;
    FinishInterruptedMove(sorted, unsorted);
  }
  FaultPoint();
  fs::remove(path, ec);
  SyncFolder(folder.string());
  return JournalFinish::Finished;
}

}  // namespace tarabuk
