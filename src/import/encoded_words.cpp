#include "import/encoded_words.h"

#include <algorithm>
#include <optional>

#include "import/charset_conversion.h"
#include "import/quoted_printable.h"

namespace tarabuk {

namespace {

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A charset name may carry an RFC 2231 language after "*" ("UTF-8*sk").
std::string_view CharsetName(std::string_view declared) {
  return declared.substr(0, declared.find('*'));
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
           return up(x) == up(y);
         });
}

std::optional<std::string> DecodePayload(char encoding, std::string_view payload) {
  switch (encoding) {
    case 'B':
    case 'b':
      return decodeBase64(payload);
    case 'Q':
    case 'q': {
      std::string q(payload);
      std::replace(q.begin(), q.end(), '_', ' ');
      return decodeQuotedPrintable(q);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string decodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    const int v = Base64Value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::string decodeEncodedWords(std::string_view text, std::string_view target) {
  constexpr auto npos = std::string_view::npos;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;  // text[i..] is not yet copied
  std::size_t s = 0;  // where to look for the next "=?"
  // The end marks searched for only move forward (each word's marks lie at or
  // after the previous attempt's), so the last "?=" found is reused while it
  // lies far enough ahead; that keeps broken input from costing quadratic time.
  std::size_t knownEnd = npos;
  std::size_t knownEndFrom = 0;
  // Words in a row of one character set are converted together: a mail
  // program may split one letter's bytes between two of them.
  std::string runCharset;
  std::string runBytes;
  bool inRun = false;
  auto endRun = [&] {
    if (!inRun) return;
    out.append(convertCharset(runBytes, runCharset, target).value_or(std::string()));
    runBytes.clear();
    inRun = false;
  };
  for (;;) {
    const std::size_t start = text.find("=?", s);
    if (start == npos) break;
    const std::size_t q1 = text.find('?', start + 2);
    if (q1 == npos) break;
    const std::size_t q2 = text.find('?', q1 + 1);
    if (q2 == npos) break;
    // No later word can end when this one finds no "?=": its marks would lie
    // at or after q2.
    if (knownEnd == npos || knownEnd < q2 + 1 || knownEndFrom > q2 + 1) {
      knownEnd = text.find("?=", q2 + 1);
      knownEndFrom = q2 + 1;
    }
    const std::size_t end = knownEnd;
    if (end == npos) break;

    const std::string_view charset = CharsetName(text.substr(start + 2, q1 - start - 2));
    const std::string_view encoding = text.substr(q1 + 1, q2 - q1 - 1);
    const std::string_view payload = text.substr(q2 + 1, end - q2 - 1);
    std::optional<std::string> bytes;
    if (encoding.size() == 1) bytes = DecodePayload(encoding[0], payload);
    if (!bytes || charset.empty()) {
      // Broken: keep the "=" and look again from the "?" after it, which may
      // itself begin nothing but can be followed by a good word.
      s = start + 1;
      continue;
    }
    if (!convertCharset({}, charset, target)) {
      s = end + 2;  // unknown character set: the whole word stays
      continue;
    }
    // Blanks and line ends between two words are no text of their own.
    const std::string_view gap = text.substr(i, start - i);
    const bool adjacent = inRun && gap.find_first_not_of(" \t\r\n") == npos;
    if (adjacent && SameName(runCharset, charset)) {
      runBytes += *bytes;
    } else {
      endRun();
      if (!adjacent) out.append(gap);
      runCharset.assign(charset);
      runBytes = std::move(*bytes);
      inRun = true;
    }
    i = s = end + 2;
  }
  endRun();
  out.append(text.substr(i));
  return out;
}

}  // namespace tarabuk
