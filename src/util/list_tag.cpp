#include "util/list_tag.h"

#include "util/text.h"

namespace tarabuk {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(std::string_view s, std::size_t at) {
  while (at < s.size() && isBlank(s[at])) ++at;
  return at;
}

// Length of the reply marker at s[at], 0 when there is none.
std::size_t markerAt(std::string_view s, std::size_t at, const std::vector<std::string>& prefixes) {
  const std::string_view rest = s.substr(at);
  const auto starts = [&](std::string_view p) {
    return !p.empty() && rest.size() >= p.size() && UpperCaseCE(rest.substr(0, p.size())) == UpperCaseCE(p);
  };
  if (starts("RE:")) return 3;
  for (const auto& p : prefixes)
    if (starts(p)) return p.size();
  return 0;
}

}  // namespace

std::string WithoutListTag(std::string_view subject, const std::vector<std::string>& replyPrefixes) {
  std::size_t at = skipBlanks(subject, 0);
  while (at < subject.size()) {
    if (subject[at] == '[') {
      std::size_t close = at + 1;
      while (close < subject.size() && subject[close] != ']' && !isBlank(subject[close])) ++close;
      if (close >= subject.size() || subject[close] != ']' || close == at + 1) break;
      return std::string(subject.substr(0, at)) + std::string(subject.substr(skipBlanks(subject, close + 1)));
    }
    const std::size_t marker = markerAt(subject, at, replyPrefixes);
    if (marker == 0) break;
    at = skipBlanks(subject, at + marker);
  }
  return std::string(subject);
}

}  // namespace tarabuk

namespace tarabuk {

std::string ImportedSubject(std::string_view subject, const std::vector<std::string>& replyPrefixes) {
  return ReVec(WithoutListTag(subject, replyPrefixes), replyPrefixes);
}

}  // namespace tarabuk
