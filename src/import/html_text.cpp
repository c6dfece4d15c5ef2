#include "import/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

struct Entity {
  const char* name;
  char32_t code;
};

// The names mail programs write: those of HTML 4 and the Central European
// letters of HTML 5. Sorted by name (byte order) for the binary search.
constexpr Entity kEntities[] = {
    {"AElig", 0xC6},   {"Aacute", 0xC1},  {"Abreve", 0x102}, {"Acirc", 0xC2},   {"Agrave", 0xC0},
    {"Aogon", 0x104},  {"Aring", 0xC5},   {"Atilde", 0xC3},  {"Auml", 0xC4},    {"Cacute", 0x106},
    {"Ccaron", 0x10C}, {"Ccedil", 0xC7},  {"Dcaron", 0x10E}, {"Dstrok", 0x110}, {"ETH", 0xD0},
    {"Eacute", 0xC9},  {"Ecaron", 0x11A}, {"Ecirc", 0xCA},   {"Egrave", 0xC8},  {"Eogon", 0x118},
    {"Euml", 0xCB},    {"Iacute", 0xCD},  {"Icirc", 0xCE},   {"Igrave", 0xCC},  {"Iuml", 0xCF},
    {"Lacute", 0x139}, {"Lcaron", 0x13D}, {"Lstrok", 0x141}, {"Nacute", 0x143}, {"Ncaron", 0x147},
    {"Ntilde", 0xD1},  {"OElig", 0x152},  {"Oacute", 0xD3},  {"Ocirc", 0xD4},   {"Odblac", 0x150},
    {"Ograve", 0xD2},  {"Oslash", 0xD8},  {"Otilde", 0xD5},  {"Ouml", 0xD6},    {"Racute", 0x154},
    {"Rcaron", 0x158}, {"Sacute", 0x15A}, {"Scaron", 0x160}, {"Scedil", 0x15E}, {"THORN", 0xDE},
    {"Tcaron", 0x164}, {"Tcedil", 0x162}, {"Uacute", 0xDA},  {"Ucirc", 0xDB},   {"Udblac", 0x170},
    {"Ugrave", 0xD9},  {"Uring", 0x16E},  {"Uuml", 0xDC},    {"Yacute", 0xDD},  {"Yuml", 0x178},
    {"Zacute", 0x179}, {"Zcaron", 0x17D}, {"Zdot", 0x17B},   {"aacute", 0xE1},  {"abreve", 0x103},
    {"acirc", 0xE2},   {"acute", 0xB4},   {"aelig", 0xE6},   {"agrave", 0xE0},  {"amp", 0x26},
    {"aogon", 0x105},  {"apos", 0x27},    {"aring", 0xE5},   {"atilde", 0xE3},  {"auml", 0xE4},
    {"bdquo", 0x201E}, {"brvbar", 0xA6},  {"bull", 0x2022},  {"cacute", 0x107}, {"ccaron", 0x10D},
    {"ccedil", 0xE7},  {"cedil", 0xB8},   {"cent", 0xA2},    {"copy", 0xA9},    {"curren", 0xA4},
    {"dcaron", 0x10F}, {"deg", 0xB0},     {"divide", 0xF7},  {"dstrok", 0x111}, {"eacute", 0xE9},
    {"ecaron", 0x11B}, {"ecirc", 0xEA},   {"egrave", 0xE8},  {"eogon", 0x119},  {"eth", 0xF0},
    {"euml", 0xEB},    {"euro", 0x20AC},  {"frac12", 0xBD},  {"frac14", 0xBC},  {"frac34", 0xBE},
    {"gt", 0x3E},      {"hellip", 0x2026}, {"iacute", 0xED}, {"icirc", 0xEE},   {"iexcl", 0xA1},
    {"igrave", 0xEC},  {"iquest", 0xBF},  {"iuml", 0xEF},    {"lacute", 0x13A}, {"laquo", 0xAB},
    {"lcaron", 0x13E}, {"ldquo", 0x201C}, {"lsaquo", 0x2039}, {"lsquo", 0x2018}, {"lstrok", 0x142},
    {"lt", 0x3C},      {"macr", 0xAF},    {"mdash", 0x2014}, {"micro", 0xB5},   {"middot", 0xB7},
    {"nacute", 0x144}, {"nbsp", 0xA0},    {"ncaron", 0x148}, {"ndash", 0x2013}, {"not", 0xAC},
    {"ntilde", 0xF1},  {"oacute", 0xF3},  {"ocirc", 0xF4},   {"odblac", 0x151}, {"oelig", 0x153},
    {"ograve", 0xF2},  {"ordf", 0xAA},    {"ordm", 0xBA},    {"oslash", 0xF8},  {"otilde", 0xF5},
    {"ouml", 0xF6},    {"para", 0xB6},    {"plusmn", 0xB1},  {"pound", 0xA3},   {"quot", 0x22},
    {"racute", 0x155}, {"raquo", 0xBB},   {"rcaron", 0x159}, {"rdquo", 0x201D}, {"reg", 0xAE},
    {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sacute", 0x15B}, {"sbquo", 0x201A}, {"scaron", 0x161},
    {"scedil", 0x15F}, {"sect", 0xA7},    {"shy", 0xAD},     {"sup1", 0xB9},    {"sup2", 0xB2},
    {"sup3", 0xB3},    {"szlig", 0xDF},   {"tcaron", 0x165}, {"tcedil", 0x163}, {"thorn", 0xFE},
    {"times", 0xD7},   {"trade", 0x2122}, {"uacute", 0xFA},  {"ucirc", 0xFB},   {"udblac", 0x171},
    {"ugrave", 0xF9},  {"uml", 0xA8},     {"uring", 0x16F},  {"uuml", 0xFC},    {"yacute", 0xFD},
    {"yen", 0xA5},     {"yuml", 0xFF},    {"zacute", 0x17A}, {"zcaron", 0x17E}, {"zdot", 0x17C},
};

// A NUL from a numeric entity would end the text early; it is no letter.
void appendUtf8(std::string& out, char32_t c) { AppendUtf8(out, c == 0 ? 0xFFFD : c); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAlnum(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Decodes the entity that begins at html[at] ("&"); returns how many bytes it
// took, 0 when it is no entity (the "&" then stands as it is).
std::size_t decodeEntity(std::string_view html, std::size_t at, char32_t& code) {
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '#') {
    ++i;
    const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    for (; i < html.size(); ++i) {
      const char c = html[i];
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = (c | 0x20) - 'a' + 10;
      if (d < 0) break;
      value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
    }
    if (i == digits) return 0;
    if (i < html.size() && html[i] == ';') ++i;
    code = value;
    return i - at;
  }
  while (i < html.size() && isAlnum(html[i]) && i - at <= 8) ++i;
  const std::string_view name = html.substr(at + 1, i - at - 1);
  if (name.empty()) return 0;
  const auto* end = std::end(kEntities);
  const auto* it = std::lower_bound(std::begin(kEntities), end, name,
                                    [](const Entity& e, std::string_view n) { return std::string_view(e.name) < n; });
  if (it == end || std::string_view(it->name) != name) return 0;
  if (i < html.size() && html[i] == ';') ++i;
  code = it->code;
  return i - at;
}

constexpr bool sortedByName() {
  for (std::size_t i = 1; i < std::size(kEntities); ++i)
    if (!(std::string_view(kEntities[i - 1].name) < std::string_view(kEntities[i].name))) return false;
  return true;
}
static_assert(sortedByName());

// Line: always a new line (<br>); Block: a new line unless one has just
// begun; Paragraph: one empty line before what follows.
enum class Break { None, Line, Block, Paragraph };

Break breakOf(std::string_view tag) {
  static constexpr std::array<std::string_view, 11> kParagraph = {"p",  "h1", "h2", "h3",         "h4", "h5",
                                                                  "h6", "ul", "ol", "blockquote", "table"};
  static constexpr std::array<std::string_view, 7> kBlock = {"div", "li", "dt", "dd", "hr", "pre", "tr"};
  if (tag == "br") return Break::Line;
  for (auto t : kBlock)
    if (tag == t) return Break::Block;
  for (auto t : kParagraph)
    if (tag == t) return Break::Paragraph;
  return Break::None;
}

class Writer {
 public:
  void text(std::string_view s, bool pre) {
    for (char c : s) {
      if (!pre && isSpace(c)) {
        space_ = true;
        continue;
      }
      if (pre && c == '\r') continue;
      if (pre && c == '\n') {
        newline();
        continue;
      }
      put(c);
    }
  }
  void code(char32_t c) {
    std::string u;
    // A no-break space is a blank to a reader of the stored text.
    appendUtf8(u, c == 0xA0 ? U' ' : c);
    for (char ch : u) put(ch);
  }
  // Cells of a table row stand apart.
  void blank() { space_ = true; }
  void lineBreak(Break b) {
    if (b == Break::None) return;
    space_ = false;
    if (b == Break::Line) {
      newline();
      return;
    }
    if (b == Break::Block) {
      if (!out_.empty() && out_.back() != '\n') newline();
      return;
    }
    // A paragraph stands after one empty line, however many tags ask for it.
    if (out_.empty()) return;
    if (out_.back() != '\n') out_ += '\n';
    if (out_.size() < 2 || out_[out_.size() - 2] != '\n') out_ += '\n';
  }
  std::string finish() {
    while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' ')) out_.pop_back();
    return std::move(out_);
  }

 private:
  void newline() {
    space_ = false;
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    if (!out_.empty()) out_ += '\n';
  }
  void put(char c) {
    if (space_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
    space_ = false;
    out_ += c;
  }
  std::string out_;
  bool space_ = false;
};

// Skips from html[at] (just after "<name") to after the tag's ">", minding
// quoted attribute values.
std::size_t tagEnd(std::string_view html, std::size_t at) {
  char quote = 0;
  for (; at < html.size(); ++at) {
    const char c = html[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return at + 1;
    }
  }
  return html.size();
}

// Where the closing tag of an element whose content is left out begins.
std::size_t closingTag(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    std::size_t i = at + 2;
    std::size_t k = 0;
    while (k < name.size() && i + k < html.size() && lower(html[i + k]) == name[k]) ++k;
    if (k == name.size() && (i + k == html.size() || !isAlnum(html[i + k]))) return at;
  }
  return html.size();
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  Writer w;
  int preDepth = 0;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '&') {
      char32_t code = 0;
      if (const std::size_t n = decodeEntity(html, i, code)) {
        w.code(code);
        i += n;
        continue;
      }
      w.text("&", preDepth > 0);
      ++i;
      continue;
    }
    if (c != '<') {
      const std::size_t next = std::min(html.find_first_of("<&", i), html.size());
      w.text(html.substr(i, next - i), preDepth > 0);
      i = next;
      continue;
    }
    if (html.substr(i, 4) == "<!--") {
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    std::size_t j = i + 1;
    const bool closing = j < html.size() && html[j] == '/';
    if (closing) ++j;
    std::string name;
    while (j < html.size() && isAlnum(html[j]) && name.size() < 16) name += lower(html[j++]);
    if (name.empty() && !(j < html.size() && (html[j] == '!' || html[j] == '?'))) {
      // A "<" that opens no tag is text ("a < b").
      w.text("<", preDepth > 0);
      ++i;
      continue;
    }
    i = tagEnd(html, j);
    if (!closing && (name == "script" || name == "style" || name == "head" || name == "title")) {
      const std::size_t end = closingTag(html, i, name);
      i = end == html.size() ? end : tagEnd(html, end + 2);
      continue;
    }
    if (name == "pre") preDepth = std::max(0, preDepth + (closing ? -1 : 1));
    // A closing </br> is read as <br>, as browsers do.
    w.lineBreak(breakOf(name));
    if (!closing && (name == "td" || name == "th")) w.blank();
  }
  return w.finish();
}

}  // namespace tarabuk
