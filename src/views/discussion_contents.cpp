#include "views/discussion_contents.h"

#include <algorithm>
#include <map>

#include "store/table.h"
#include "store/table_cursor.h"
#include "util/reply_blocks.h"
#include "util/text.h"
#include "store/post_tables.h"

namespace tarabuk {
namespace {

std::string firstLine(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(at, end - at));
    if (!line.empty()) {
      if (line.size() > kContentsLineWidth) line = TrimRight(std::string_view(line).substr(0, kContentsLineWidth));
      return line;
    }
    at = end + 1;
  }
  return {};
}

// Counts the line ends of a text as it is read on, piece by piece; a CR LF
// split between two pieces counts once.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  // The line that the character at position stands on.
  int lineAt(std::size_t position) {
    for (; at_ < position && at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '\n' && at_ > 0 && text_[at_ - 1] == '\r') continue;
      if (c == '\r' || c == '\n') ++lines_;
    }
    return lines_;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int lines_ = 0;
};

}  // namespace

std::vector<ContentsEntry> DiscussionContents(std::string_view text, const DiscussionQuestion& question) {
  std::vector<ContentsEntry> entries;
  auto block = NextReplyBlock(text);
  ContentsEntry first;
  first.sender = question.sender;
  first.address = question.address;
  first.date = question.date;
  first.firstLine = firstLine(text.substr(0, block ? block->start : text.size()));
  entries.push_back(std::move(first));
  LineCounter lines(text);
  while (block) {
    const auto next = NextReplyBlock(text, block->textStart);
    ContentsEntry entry;
    entry.sender = std::string(block->sender);
    entry.address = std::string(block->address);
    const std::size_t end = next ? next->start : text.size();
    entry.firstLine = firstLine(text.substr(block->textStart, end - block->textStart));
    entry.offset = block->start;
    // The opening CR ends the line before; the rule is the block's first.
    entry.line = lines.lineAt(block->start + 1);
    entries.push_back(std::move(entry));
    block = next;
  }
  return entries;
}

int ContentsEntryAtLine(const std::vector<ContentsEntry>& entries, int line) {
  const auto after = std::upper_bound(entries.begin(), entries.end(), line,
                                      [](int l, const ContentsEntry& e) { return l < e.line; });
  if (after == entries.begin()) return entries.empty() ? -1 : 0;
  return static_cast<int>(after - entries.begin()) - 1;
}

void DateReplies(std::vector<ContentsEntry>& entries, TableCursor& unsorted, std::string_view subject,
                 std::optional<Date> discussionDate) {
  Table* table = unsorted.isOpen() ? unsorted.table() : nullptr;
  if (!table || !discussionDate || entries.size() < 2) return;
  const int od = table->fieldIndex(post_field::kSender), replyTo = table->fieldIndex(post_field::kAddress);
  const int datum = table->fieldIndex(post_field::kDay), vec = table->fieldIndex(post_field::kSubject);
  if (od < 0 || replyTo < 0 || datum < 0 || vec < 0) return;
  const std::int32_t from = discussionDate->dayNumber(), until = from + 10;
  const std::string upperSubject = UpperCaseCE(Trim(subject));

  struct Candidate {
    std::int32_t day;
    std::string subject;
    std::uint32_t row;
  };
  // Per sender, the attached replies not yet given to a block, in the order
  // the replies were appended: by date, then subject.
  std::map<std::string, std::vector<Candidate>> bySender;
  const auto candidatesOf = [&](const std::string& sender) -> std::vector<Candidate>& {
    const std::string key = UpperCaseCE(TrimRight(sender));
    auto [it, fresh] = bySender.try_emplace(key);
    if (!fresh) return it->second;
    std::vector<Candidate>& list = it->second;
    const std::vector<std::uint32_t> rows = table->rowsWithKey(od, Table::TextKey(key));
    for (const std::uint32_t row : rows) {
      if (table->deleted(row) || table->text(row, replyTo) != "*") continue;
      if (UpperCaseCE(table->text(row, od)) != key) continue;
      const std::int32_t day = table->day(row, datum);
      if (day < from || day > until) continue;
      const std::string vecUpper = UpperCaseCE(table->text(row, vec));
      if (vecUpper.rfind("RE: ", 0) != 0) continue;
      const std::string rest = Trim(std::string_view(vecUpper).substr(4));
      if (rest.empty() || upperSubject.find(rest) == std::string::npos) continue;
      list.push_back({day, vecUpper, row});
    }
    std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
      return a.day != b.day ? a.day < b.day : a.subject != b.subject ? a.subject < b.subject : a.row < b.row;
    });
    std::reverse(list.begin(), list.end());  // taken from the back
    return list;
  };
  for (std::size_t i = 1; i < entries.size(); ++i) {
    std::vector<Candidate>& list = candidatesOf(entries[i].sender);
    if (list.empty()) continue;
    entries[i].date = Date::fromDayNumber(list.back().day);
    list.pop_back();
  }
}

}  // namespace tarabuk
