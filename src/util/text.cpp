#include "util/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace tarabuk {

namespace {

// Byte-to-byte upper-case map: ASCII plus the Slovak and Czech letters of
// Windows-1250. Polish, Hungarian and other letters are deliberately left out
// so that keywords match the way users of the old program are used to.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 'A');
  constexpr unsigned char pairs[][2] = {
      {0xE1, 0xC1},  // á
      {0xE4, 0xC4},  // ä
      {0xE8, 0xC8},  // č
      {0xEF, 0xCF},  // ď
      {0xE9, 0xC9},  // é
      {0xEC, 0xCC},  // ě
      {0xED, 0xCD},  // í
      {0xE5, 0xC5},  // ĺ
      {0xBE, 0xBC},  // ľ
      {0xF2, 0xD2},  // ň
      {0xF3, 0xD3},  // ó
      {0xF5, 0xD5},  // ő
      {0xF4, 0xD4},  // ô
      {0xF8, 0xD8},  // ř
      {0xE0, 0xC0},  // ŕ
      {0x9A, 0x8A},  // š
      {0x9D, 0x8D},  // ť
      {0xFC, 0xDC},  // ü
      {0xFA, 0xDA},  // ú
      {0xF9, 0xD9},  // ů
      {0xFD, 0xDD},  // ý
      {0x9E, 0x8E},  // ž
  };
  for (const auto& p : pairs) t[p[0]] = p[1];
  return t;
}


bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Int64ToText(std::int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// Decimal digits of a finite whole number of any size.
std::string WholeToText(double whole) {
  if (std::fabs(whole) < 9.0e18) return Int64ToText(static_cast<std::int64_t>(whole));
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
  return std::string(buf, res.ptr);
}

// Repeatedly replaces the leftmost occurrence of what, searching the whole
// current text each time, so an occurrence formed by a replacement is
// replaced as well. The text before the last change never holds an
// occurrence (it was the leftmost), so each search restarts at most
// what.size() - 1 bytes before the change instead of at the start: linear in
// the text for the usual shrinking replacements.
std::string RewriteLeftmost(std::string_view what, std::string_view with, std::string_view in) {
  const std::size_t m = what.size();
  std::string out;  // the rewritten text so far
  out.reserve(in.size());
  std::size_t r = 0;   // the rest of the input, in[r..], is untouched
  std::size_t cs = 0;  // no occurrence starts in out before cs
  std::string window;
  for (;;) {
    if (cs < out.size()) {
      // An occurrence starting in out[cs..] reaches at most m - 1 bytes into
      // the untouched rest.
      const std::size_t outPart = out.size() - cs;
      window.assign(out, cs, outPart);
      window.append(in.substr(r, std::min(m - 1, in.size() - r)));
      const std::size_t q = window.find(what);
      if (q != std::string::npos) {
        const std::size_t start = cs + q;
        std::string keep;
        if (q + m > outPart) {
          r += q + m - outPart;
        } else {
          keep.assign(out, start + m, std::string::npos);
        }
        out.resize(start);
        out.append(with);
        out.append(keep);
        cs = start >= m - 1 ? start - (m - 1) : 0;
        continue;
      }
    }
    const std::size_t j = in.find(what, r);
    if (j == std::string_view::npos) {
      out.append(in.substr(r));
      return out;
    }
    out.append(in.substr(r, j - r));
    const std::size_t start = out.size();
    out.append(with);
    r = j + m;
    cs = start >= m - 1 ? start - (m - 1) : 0;
  }
}

}  // namespace

extern constexpr std::array<unsigned char, 256> kUpperCaseCE = MakeUpperTable();

std::string UpperCaseCE(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kUpperCaseCE[static_cast<unsigned char>(c)]);
  return out;
}

bool ContainsKeyword(std::string_view text, std::string_view keyword) {
  return KeywordSearch(keyword).containedIn(text);
}

KeywordSearch::KeywordSearch(std::string_view keyword) : upper_(UpperCaseCE(keyword)) {}

bool KeywordSearch::containedIn(std::string_view text) {
  if (upper_.empty() || text.size() < upper_.size()) return false;
  buffer_.resize(text.size());
  char* out = buffer_.data();
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char>(kUpperCaseCE[static_cast<unsigned char>(text[i])]);
  return memmem(out, text.size(), upper_.data(), upper_.size()) != nullptr;
}

std::size_t Pos(std::string_view what, std::string_view text) {
  if (what.empty()) return 0;
  const std::size_t p = text.find(what);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string TrimRight(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

std::string DeleteAll(std::string_view what, std::string text) {
  // Most texts hold nothing to rewrite: they come back without a copy.
  if (what.empty() || text.find(what) == std::string::npos) return text;
  return RewriteLeftmost(what, {}, text);
}

std::string ReplaceAll(std::string_view what, std::string_view with, std::string text) {
  if (what.empty() || text.find(what) == std::string::npos) return text;
  if (with.find(what) == std::string_view::npos) return RewriteLeftmost(what, with, text);
  // Rescanning would never end when the replacement brings what back, so
  // this case replaces the occurrences of the given text once, left to right,
  // and never looks into inserted text.
  std::string out;
  out.reserve(text.size());
  std::size_t r = 0;
  for (std::size_t j; (j = text.find(what, r)) != std::string::npos; r = j + what.size()) {
    out.append(text, r, j - r);
    out.append(with);
  }
  out.append(text, r, std::string::npos);
  return out;
}

int CountOccurrences(std::string_view what, std::string_view text) {
  if (what.empty()) return 0;
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::string FieldAt(std::string_view delimiter, std::string_view text, std::uint8_t n) {
  for (int i = 0; i < n; ++i) {
    const std::size_t p = Pos(delimiter, text);
    if (p == 0) return {};
    text.remove_prefix(p - 1 + delimiter.size());
  }
  const std::size_t p = Pos(delimiter, text);
  return std::string(p == 0 ? text : text.substr(0, p - 1));
}

std::size_t NthPosition(char delimiter, std::string_view text, int n) {
  std::size_t p = 0;  // 0-based index just after the last delimiter found
  for (int i = 0; i < n; ++i) {
    const std::size_t j = text.find(delimiter, p);
    if (j == std::string_view::npos) return 0;
    p = j + 1;
  }
  return p;
}

std::string IntToText(std::int32_t value) { return Int64ToText(value); }

std::string FloatToDotText(double value) {
  // Not a number and the infinities have no digits; show them plainly
  // instead of looping or overflowing.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const double whole = std::trunc(value);
  double f = std::fabs(value - whole);
  std::string zeros;
  // Terminates: multiplying by ten makes any double whole once it passes
  // 2^52, far below the 64-bit truncation limit.
  while (f != std::trunc(f)) {
    if (std::trunc(f) == std::trunc(f * 10)) zeros += '0';
    f = f * 10;
  }
  std::string out;
  // The integer part of -0.5 is 0, which carries no sign of its own.
  if (value < 0 && whole == 0) out += '-';
  out += WholeToText(whole);
  out += '.';
  out += zeros;
  out += Int64ToText(static_cast<std::int64_t>(f));
  return out;
}

std::string FloatToOneDecimal(float value) {
  // A percentage of nothing (0 / 0) shows as zero.
  if (!std::isfinite(value)) return "0,0";
  // Every float is exactly representable as a double, and so are these
  // products, so the digits are those of the float value itself.
  const double x = std::fabs(static_cast<double>(value));
  double i = std::trunc(x);
  int d1 = static_cast<int>(std::fabs(std::trunc((x - i) * 10)));
  const double d2 = std::fabs(std::trunc(x * 10) * 10 - std::trunc(x * 100));
  if (d2 >= 5) ++d1;
  if (d1 == 10) {
    i += 1;
    d1 = 0;
  }
  std::string out;
  if (value < 0) out += '-';
  out += WholeToText(i);
  out += ',';
  out += static_cast<char>('0' + d1);
  return out;
}

std::int32_t TextToInt(std::string_view text) {
  const std::string t = Trim(text);
  std::size_t k = 0;
  bool negative = false;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) {
    negative = t[k] == '-';
    ++k;
  }
  if (k >= t.size() || !IsDigit(t[k])) return 0;
  // Values beyond the 32-bit range stop at its ends rather than wrapping.
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  std::int64_t v = 0;
  for (; k < t.size() && IsDigit(t[k]); ++k) {
    v = v * 10 + (t[k] - '0');
    if (v > kMax + 1) v = kMax + 1;
  }
  // "-5 dní" is not a number as a whole, so its sign is not read.
  if (negative && k == t.size()) return static_cast<std::int32_t>(-v);
  return static_cast<std::int32_t>(std::min(v, kMax));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void RemoveDuplicateItems(std::vector<std::string>& items) {
  // Deleting an item while an equal one stands elsewhere leaves the last of
  // each group of equal items, in the original order.
  std::unordered_map<std::string_view, int> left;
  for (const auto& s : items) ++left[s];
  std::vector<bool> keep(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keep[i] = --left[items[i]] == 0;
  left.clear();  // its keys view the items, which move next
  std::size_t n = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (keep[i]) {
      if (n != i) items[n] = std::move(items[i]);
      ++n;
    }
  }
  items.resize(n);
}

std::string ReVec(std::string subject, const std::vector<std::string>& replyPrefixes) {
  std::string s = std::move(subject);
  if (s.size() >= 3 && UpperCaseCE(std::string_view(s).substr(0, 3)) == "RE:") {
    s = "RE: " + Trim(std::string_view(s).substr(3));
  }
  for (const auto& p : replyPrefixes) {
    // An empty prefix, which a hand-edited settings file can hold, would make
    // every post a reply.
    if (p.empty() || s.size() < p.size()) continue;
    if (UpperCaseCE(std::string_view(s).substr(0, p.size())) == UpperCaseCE(p)) {
      s = "RE: " + Trim(std::string_view(s).substr(p.size()));
    }
  }
  return s;
}

std::string WithoutApostrophes(std::string text) { return ReplaceAll("'", "\"", std::move(text)); }

std::string BlankControls(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

}  // namespace tarabuk
