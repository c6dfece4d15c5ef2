#include "discussions/discussion_text.h"

#include "store/filter.h"
#include "util/list_tag.h"
#include "util/text.h"

namespace tarabuk {
namespace {

constexpr std::size_t kVecWidth = 40;

std::string cut(const std::string& s) { return s.substr(0, kVecWidth); }

}  // namespace

std::string ReplyFilter(const std::string& subject, std::optional<Date> date) {
  std::string alternative;
  if (const auto colon = subject.find(':'); colon != std::string::npos)
    alternative = "OR (Vec='" + FilterQuote(cut("RE: " + Trim(std::string_view(subject).substr(colon + 1)))) + "')";
  // A question that an earlier version stored with the list's tag: the
  // imports now store its replies without it.
  if (const std::string untagged = WithoutListTag(subject, {}); untagged != subject)
    alternative += std::string(alternative.empty() ? "" : " ") + "OR (Vec='" + FilterQuote(cut("RE: " + Trim(untagged))) + "')";
  // A discussion without a date has no window; an impossible one selects nothing.
  const std::string from = date ? ShortDateFormat().format(*date) : "";
  const auto until = date ? date->addDays(10) : std::nullopt;
  const std::string to = until ? ShortDateFormat().format(*until) : from;
  return "( (Vec='" + FilterQuote(cut("RE: " + subject)) + "') " + alternative + " ) AND Datum>='" + from +
         "' AND Datum<='" + to + "' AND not (REPLY_TO=" + "'" + "*" + "'" + ")";
}

}  // namespace tarabuk
