#include "views/discussion_views.h"

#include <vector>

#include "store/filter.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "util/time_helpers.h"
#include "views/view_filters.h"
#include "store/post_tables.h"

namespace tarabuk {
namespace {

constexpr std::size_t kFolderFieldWidth = 20;

std::string quoted(const std::string& value) { return "'" + FilterQuote(value) + "'"; }

std::optional<Date> dayBack(const Clock& clock, int daysBack) {
  return SafeEncodeDate(TimePart("Den", clock) - daysBack, TimePart("Mesiac", clock), TimePart("Rok", clock));
}

int ageNodeDays(const std::string& text) {
  struct Node {
    const char* utf8;
    int days;
  };
  static const std::vector<std::pair<std::string, int>> nodes = [] {
    std::vector<std::pair<std::string, int>> v;
    for (const Node& n : {Node{"Najviac deň staré", 1}, Node{"Najviac 3 dni staré", 3},
                          Node{"Najviac 5 dni staré", 5}, Node{"Najviac 7 dní staré", 7},
                          Node{"Najviac 10 dni staré", 10}})
      v.emplace_back(W(n.utf8), n.days);
    return v;
  }();
  for (const auto& [name, days] : nodes)
    if (name == text) return days;
  return 0;
}

}  // namespace

FilterTerm FolderTerm(const std::string& folder) {
  return FilterTerm::TextIs(post_field::kFolder, folder.substr(0, kFolderFieldWidth));
}

std::string FolderCondition(const std::string& folder) {
  return "Diskusia=" + quoted(folder.substr(0, kFolderFieldWidth));
}

std::optional<FilterTerm> DiscussionViewFilter(const std::string& nodeText, const DiscussionViewContext& context,
                                               const Clock& clock) {
  std::optional<FilterTerm> filter;
  if (nodeText == W("Diskusie")) {
    if (!context.favouritesMode) return std::nullopt;
    return FilterTerm::IsTrue(post_field::kFavourite);
  }
  if (nodeText == W("Moje")) {
    // As the importers stored the sender's name and address.
    filter = FilterTerm::Any({FilterTerm::TextIs(post_field::kSender, WithoutApostrophes(context.ownName)),
                              FilterTerm::TextIs(post_field::kAddress, WithoutApostrophes(context.ownAddress))});
  } else if (nodeText == W("Dnešný deň")) {
    std::vector<FilterTerm> today;
    if (const auto day = dayBack(clock, 0)) today.push_back(FilterTerm::DayIs(post_field::kDay, *day));
    filter = FilterTerm::Any(std::move(today));
  } else if (nodeText.find("Najviac") != std::string::npos && nodeText.find(W("staré")) != std::string::npos) {
    std::vector<FilterTerm> days;
    for (int i = 0; i <= ageNodeDays(nodeText); ++i)
      if (const auto day = dayBack(clock, i)) days.push_back(FilterTerm::DayIs(post_field::kDay, *day));
    filter = FilterTerm::Any(std::move(days));
  } else {
    filter = FolderTerm(nodeText);
  }
  if (context.favouritesMode) filter = FilterTerm::All({FilterTerm::IsTrue(post_field::kFavourite), *filter});
  return filter;
}

int ApplyDiscussionView(TableCursor& sorted, const std::optional<std::string>& selectedNode,
                        const DiscussionViewContext& context, const Clock& clock) {
  const auto filter = selectedNode ? DiscussionViewFilter(*selectedNode, context, clock) : std::nullopt;
  // A folder or own name ending in "*" selects itself, not every longer one:
  // the terms compare whole texts.
  if (!filter) {
    sorted.setFiltered(false);
  } else {
    sorted.setFilter(*filter);
    if (!sorted.filtered()) sorted.setFiltered(true);
  }
  return sorted.recordCount();
}

std::string AgeText(int days) {
  int d = days, y = 0, m = 0;
  while (d >= 365) {
    d -= 365;
    ++y;
  }
  while (d >= 30) {
    d -= 30;
    ++m;
  }
  auto dayWord = [](int n) {
    return IntToText(n) + (n == 1 ? W(" deň") : n >= 2 && n <= 4 ? W(" dni") : W(" dní"));
  };
  std::string s;
  if (y > 0) s = IntToText(y) + "r. ";
  if (m > 0) s += IntToText(m) + "m. ";
  if (y == 0 && d >= 1) s += dayWord(d);
  if (m == 0 && y >= 1) s = y == 1 ? W("1 rok") : IntToText(y) + (y <= 4 ? W(" roky") : W(" rokov"));
  if (y == 0 && d == 0 && m >= 1) s = m == 1 ? W("1 mesiac") : IntToText(m) + (m <= 4 ? W(" mesiace") : W(" mesiacov"));
  if (y == 0 && m == 0 && d >= 1) s = dayWord(d);
  if (s.empty()) s = W("0 dní");
  return s;
}

int DaysSince(std::optional<Date> date, const Clock& clock) {
  if (!date) return 0;
  const LocalDateTime now = clock.now();
  const auto today = Date::fromYmd(now.year, now.month, now.day);
  return today ? today->dayNumber() - date->dayNumber() : 0;
}

std::string IndexForColumnTitle(ListKind list, const std::string& title) {
  const std::string t = UpperCaseCE(title);
  if (t == post_field::kSender) return post_field::kSender;
  if (t == W("DÁTUM")) return post_field::kDay;
  if (list == ListKind::Discussions) {
    if (t == post_field::kFolder) return post_field::kSubject;
    if (t == W("PRIEČINOK")) return post_field::kFolder;
  } else if (t == post_field::kSubject) {
    return post_field::kSubject;
  }
  return {};
}

}  // namespace tarabuk
