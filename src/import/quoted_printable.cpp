#include "import/quoted_printable.h"

namespace tarabuk {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string decodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, eq - i));
    i = eq + 1;
    if (i < n && (text[i] == '\r' || text[i] == '\n')) {
      // Soft line break: CR LF counts as one line end.
      i += text[i] == '\r' && i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
    } else if (i + 1 < n) {
      const int hi = HexValue(text[i]);
      const int lo = HexValue(text[i + 1]);
      out += hi >= 0 && lo >= 0 ? static_cast<char>(hi * 16 + lo) : ' ';
      i += 2;
    }
    // else: a lone "=" at the very end (or with one byte after it) is
    // dropped and whatever follows it stays.
  }
  return out;
}

}  // namespace tarabuk
