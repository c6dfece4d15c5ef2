#include "views/search.h"

#include <algorithm>

#include "platform/progress_panel.h"
#include "store/filter.h"
#include "store/memo_reader.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "store/text_index.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "views/discussion_views.h"
#include "views/view_filters.h"
#include "store/post_tables.h"

namespace tarabuk {
namespace {

// A whole serial number as its digits, anything else as FloatToDotText
// writes it: "12", "100", "7.5".
std::string serialText(double serial) {
  std::string text = FloatToDotText(serial);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

// The rows the filter selected that may hold the texts asked for: those the
// text index names, or every one when it names none (texts too short for
// it, no index to be had). Ascending.
std::vector<std::uint32_t> rowsToWalk(TableCursor& table, const SearchQuery& query) {
  const int count = table.recordCount();
  std::vector<TextIndex::Condition> conditions;
  if (!query.text.empty()) conditions.push_back({TextColumn::Body, UpperCaseCE(query.text)});
  if (!query.subject.empty()) conditions.push_back({TextColumn::Subject, UpperCaseCE(query.subject)});
  if (!query.sender.empty()) conditions.push_back({TextColumn::Sender, UpperCaseCE(query.sender)});
  const auto indexed = table.table()->textIndex().candidateRows(conditions);
  std::vector<std::uint32_t> rows;
  if (!indexed) {
    rows.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) rows[static_cast<std::size_t>(i)] = table.rowAt(i);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<std::uint64_t> selected((table.table()->rowCount() + 63) / 64);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t r = table.rowAt(i);
    selected[r >> 6] |= std::uint64_t{1} << (r & 63);
  }
  for (const std::uint32_t r : *indexed)
    if ((r >> 6) < selected.size() && ((selected[r >> 6] >> (r & 63)) & 1)) rows.push_back(r);
  return rows;
}

}  // namespace

std::optional<FilterTerm> DiscussionCandidateFilter(const SearchQuery& query) {
  std::vector<FilterTerm> parts;
  if (!query.folder.empty()) parts.push_back(FolderTerm(query.folder));
  if (query.hasDates()) {
    parts.push_back(FilterTerm::DayFrom(post_field::kDay, *query.firstDate));
    parts.push_back(FilterTerm::DayUntil(post_field::kDay, *query.lastDate));
  }
  if (parts.empty()) return std::nullopt;
  if (parts.size() == 1) return std::move(parts.front());
  return FilterTerm::All(std::move(parts));
}

std::optional<FilterTerm> PostCandidateFilter(const SearchQuery& query, const std::vector<std::string>& replyPrefixes) {
  std::vector<FilterTerm> prefixes;
  for (const auto& p : replyPrefixes)
    if (!p.empty()) prefixes.push_back(FilterTerm::TextBegins(post_field::kSubject, p));
  FilterTerm unattached = FilterTerm::Not(FilterTerm::TextIs(post_field::kAddress, "*"));
  std::vector<FilterTerm> parts;
  switch (query.kind) {
    case PostKind::All: break;
    case PostKind::Questions:
      // Without a prefix no subject marks a reply: every unattached post is a question.
      for (auto& p : prefixes) parts.push_back(FilterTerm::Not(std::move(p)));
      break;
    case PostKind::Replies:
      if (prefixes.empty()) return std::nullopt;
      parts.push_back(FilterTerm::Any(std::move(prefixes)));
      break;
  }
  parts.push_back(std::move(unattached));
  if (query.hasDates()) {
    parts.push_back(FilterTerm::DayFrom(post_field::kDay, *query.firstDate));
    parts.push_back(FilterTerm::DayUntil(post_field::kDay, *query.lastDate));
  }
  if (parts.size() == 1) return std::move(parts.front());
  return FilterTerm::All(std::move(parts));
}

std::string SerialNumberFilter(const std::vector<double>& serialNumbers) {
  std::string filter;
  filter.reserve(serialNumbers.size() * 18);
  for (const double n : serialNumbers) {
    if (!filter.empty()) filter += "OR ";
    filter += "( EvCis=" + serialText(n) + " )";
  }
  return filter;
}

std::string SearchProgressCaption(SearchTarget target) {
  return W(target == SearchTarget::Discussions ? "Hľadajú sa diskusie..." : "Hľadajú sa príspevky...");
}

std::string NothingFoundText(SearchTarget target) {
  return W(target == SearchTarget::Discussions ? "Žiadne diskusie neboli nájdené."
                                               : "Žiadne príspevky neboli nájdené.");
}

std::string TypedDateRefusal(const std::string& typed, Date today) {
  const std::string form = W("Napíšte dátum v tvare ") + ShortDateFormat().format(today) + ".";
  if (Trim(typed).empty()) return W("Chýba dátum. ") + form;
  return W("„") + typed + W("“ nie je dátum. ") + form;
}

SearchResult RunSearch(TableCursor& table, SearchTarget target, const SearchQuery& query,
                       const std::vector<std::string>& replyPrefixes, ProgressPanel& progress) {
  table.setFiltered(false);
  table.setFilterText("");
  const std::optional<FilterTerm> candidates =
      target == SearchTarget::Discussions ? DiscussionCandidateFilter(query) : PostCandidateFilter(query, replyPrefixes);
  SearchResult result;
  if (candidates) {
    // The folder is compared as its whole name; the post kinds' reply
    // prefixes are meant as prefixes.
    table.setFilter(*candidates);
    table.setFiltered(true);
    result.candidates = table.recordCount();
  } else if (target == SearchTarget::Discussions) {
    // No folder and no days: every discussion is a candidate.
    table.setFiltered(true);
    result.candidates = table.recordCount();
  }

  Table* t = table.table();
  KeywordSearch sender(query.sender), subject(query.subject), text(query.text);
  std::vector<std::uint32_t> rows;
  if (result.candidates > 0) rows = rowsToWalk(table, query);

  progress.caption = SearchProgressCaption(target);
  progress.overall.visible = true;
  progress.overall.position = 0;
  progress.overall.maximum = static_cast<int>(rows.size());
  progress.repaint(ProgressPart::Panel);
  if (rows.empty()) return result;

  const int od = t->fieldIndex(post_field::kSender), replyTo = t->fieldIndex(post_field::kAddress), vec = t->fieldIndex(post_field::kSubject);
  const int sprava = t->fieldIndex(post_field::kText), evcis = t->fieldIndex(post_field::kRecordNumber);
  // The texts are read in the order they lie in the memo file, or else in
  // the table file, so the walk reads it front to back; which records match
  // does not depend on it.
  if (!text.empty())
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return t->memoBlock(a, sprava) < t->memoBlock(b, sprava); });
  MemoReader memo(*t, sprava);
  std::vector<double> serials;
  int walked = 0;
  for (const std::uint32_t row : rows) {
    progress.overall.position = ++walked;
    progress.repaint(ProgressPart::OverallBar);
    if (!subject.empty() && !subject.containedIn(t->text(row, vec))) continue;
    if (!sender.empty() && !sender.containedIn(t->text(row, od)) && !sender.containedIn(t->text(row, replyTo)))
      continue;
    if (!text.empty() && !text.containedIn(memo.text(row))) continue;
    // A record without its serial number cannot be selected by it.
    if (const auto n = t->number(row, evcis)) serials.push_back(*n);
  }
  if (serials.empty()) return result;
  std::sort(serials.begin(), serials.end());
  serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
  // A post found here and attached later leaves the result at once.
  const std::string found = SerialNumberFilter(serials);
  table.setFilterText(target == SearchTarget::Posts ? UnattachedOnly(found) : found);
  result.found = table.recordCount();
  return result;
}

}  // namespace tarabuk
