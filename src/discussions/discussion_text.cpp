#include "discussions/discussion_text.h"

#include "store/filter.h"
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
  // A discussion without a date has no window; an impossible one selects nothing.
  const std::string from = date ? ShortDateFormat().format(*date) : "";
  const auto until = date ? date->addDays(10) : std::nullopt;
  const std::string to = until ? ShortDateFormat().format(*until) : from;
  return "( (Vec='" + FilterQuote(cut("RE: " + subject)) + "') " + alternative + " ) AND Datum>='" + from +
         "' AND Datum<='" + to + "' AND not (REPLY_TO=" + "'" + "*" + "'" + ")";
}

}  // namespace tarabuk
