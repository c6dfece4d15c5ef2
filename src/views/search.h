#pragma once
// Search for discussions in the sorted table and for posts in the unsorted
// table. The folder, kind and date conditions become the table's filter; the
// records that pass are walked, their sender, subject and text tested in
// memory by the containment rule; the table is then given a filter of the
// found records' serial numbers (EVCIS), which is the result list.
#include <optional>
#include <string>
#include <vector>

#include "util/date.h"
#include "store/filter_terms.h"

namespace tarabuk {

class ProgressPanel;
class TableCursor;

enum class SearchTarget { Discussions, Posts };
// The three kind buttons of a post search; attached posts are never found.
enum class PostKind { All, Questions, Replies };

struct SearchQuery {
  // Windows-1250; an empty text places no condition.
  std::string sender;   // in OD or in REPLY_TO
  std::string subject;  // in VEC
  std::string text;     // in SPRAVA
  // Both days included; nothing is found when first lies after last.
  std::optional<Date> firstDate, lastDate;
  // Discussions only: DISKUSIA must equal it, also a name ending in "*";
  // empty for every folder.
  std::string folder;
  // Posts only.
  PostKind kind = PostKind::Questions;

  // A search needs a sender, subject or text; the rest only narrows it.
  bool hasTextCondition() const { return !sender.empty() || !subject.empty() || !text.empty(); }
  bool hasDates() const { return firstDate && lastDate; }
};

// The candidate filter of a discussion search: the folder, by its whole
// name, and the days; nullopt when the search has neither.
std::optional<FilterTerm> DiscussionCandidateFilter(const SearchQuery& query);
// The candidate filter of a post search: kind by the reply prefixes, and
// dates. nullopt when the kind can select nothing: replies with no reply
// prefix to recognise them by. With no prefix, every unattached post is a
// question.
std::optional<FilterTerm> PostCandidateFilter(const SearchQuery& query, const std::vector<std::string>& replyPrefixes);
// "( EvCis=12 )OR ( EvCis=15 )"; empty for no serial numbers.
std::string SerialNumberFilter(const std::vector<double>& serialNumbers);

// "Hľadajú sa diskusie..." / "Hľadajú sa príspevky..."
std::string SearchProgressCaption(SearchTarget target);
// "Žiadne diskusie neboli nájdené." / "Žiadne príspevky neboli nájdené."
std::string NothingFoundText(SearchTarget target);

// The warning for a date field whose text is no date in the short date
// format, with today as the example of the form: "„32.10.2026“ nie je
// dátum. Napíšte dátum v tvare 2. 12. 2026." Windows-1250, like typed.
std::string TypedDateRefusal(const std::string& typed, Date today);

struct SearchResult {
  int candidates = 0;  // records walked
  int found = 0;       // records the result list shows
};

// Runs the search over the whole table, whatever it showed before. When
// something is found the table's filter is the result list and filtering is
// on; when nothing is, the table is left filtered by the candidate filter,
// for the caller to put a view back. Progress: the caption, the overall bar
// with one step per walked record. Only reads; stores nothing.
SearchResult RunSearch(TableCursor& table, SearchTarget target, const SearchQuery& query,
                       const std::vector<std::string>& replyPrefixes, ProgressPanel& progress);

}  // namespace tarabuk
