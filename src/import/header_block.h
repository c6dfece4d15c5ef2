#pragma once
// The header block of a message as its raw lines, for the readers that take
// a few headers straight from it without the MIME library.
#include <string_view>

namespace tarabuk {

// Whether line begins with the header name upperName ("IN-REPLY-TO:"),
// its ASCII letters in any case.
inline bool HeaderNameIs(std::string_view line, std::string_view upperName) {
  if (line.size() < upperName.size()) return false;
  for (std::size_t i = 0; i < upperName.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upperName[i]) return false;
  }
  return true;
}

// Gives take each line of the header block (lines ending in LF or CR LF, up
// to the first empty line) without its line end; take returns false to stop.
template <class Take>
void ForEachHeaderLine(std::string_view message, Take&& take) {
  for (std::size_t at = 0; at < message.size();) {
    std::size_t end = message.find('\n', at);
    if (end == std::string_view::npos) end = message.size();
    std::string_view line = message.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || !take(line)) return;
  }
}

}  // namespace tarabuk
