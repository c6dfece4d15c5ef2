#include "platform/registry_file.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "util/atomic_file.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "util/path_text.h"

namespace tarabuk {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHive = "HKEY_CURRENT_USER";

enum class Encoding { Utf8, Utf8Bom, Utf16Le };

struct Line {
  std::string text;  // UTF-8
  std::string end;   // "\r\n", "\n", "\r", or "" for a last line without one
};

struct Document {
  Encoding encoding = Encoding::Utf8;
  std::vector<Line> lines;
};

// --- UTF-8 and UTF-16 -----------------------------------------------------


// UTF-16LE code units to UTF-8; a lone surrogate becomes U+FFFD. Stops at the
// first NUL when stopAtNul is set (registry strings end with one).
std::string utf16ToUtf8(std::string_view bytes, bool stopAtNul) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    if (u == 0 && stopAtNul) break;
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

// UTF-8 to UTF-16LE; a malformed byte becomes U+FFFD.
std::string utf8ToUtf16(std::string_view text) {
  std::string out;
  auto put = [&](char16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = extra >= 0 && i + extra < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (n & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      put(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  return out;
}

// --- The file as lines ----------------------------------------------------

Document parseDocument(std::string_view bytes) {
  Document doc;
  std::string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    doc.encoding = Encoding::Utf16Le;
    text = utf16ToUtf8(bytes.substr(2), false);
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.encoding = Encoding::Utf8Bom;
    text = bytes.substr(3);
  } else {
    text = bytes;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", start);
    if (brk == std::string::npos) {
      doc.lines.push_back({text.substr(start), ""});
      break;
    }
    const std::size_t endLen = (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1;
    doc.lines.push_back({text.substr(start, brk - start), text.substr(brk, endLen)});
    start = brk + endLen;
  }
  return doc;
}

std::string serialize(const Document& doc) {
  std::string text;
  for (const auto& line : doc.lines) text += line.text + line.end;
  switch (doc.encoding) {
    case Encoding::Utf8: return text;
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16Le: return "\xFF\xFE" + utf8ToUtf16(text);
  }
  return text;
}

std::string defaultLineEnd(const Document& doc) {
  for (const auto& line : doc.lines)
    if (!line.end.empty()) return line.end;
  return "\r\n";
}

// --- Windows-1250 and the file's UTF-8 -------------------------------------

// Windows maps the five bytes that Windows-1250 leaves undefined to the C1
// controls of the same value; so do we, so that a key or value holding one
// is found again under the same bytes.
bool isUndefinedCp1250(unsigned char b) { return b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98; }

std::string fileText(std::string_view cp1250) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cp1250.size(); ++i) {
    if (i < cp1250.size() && !isUndefinedCp1250(static_cast<unsigned char>(cp1250[i]))) continue;
    out += cp1250ToUtf8(cp1250.substr(from, i - from));
    if (i < cp1250.size()) {
      out += '\xC2';
      out += cp1250[i];
    }
    from = i + 1;
  }
  return out;
}

std::string cp1250Text(std::string_view utf8) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= utf8.size(); ++i) {
    const bool c1 = i + 1 < utf8.size() && utf8[i] == '\xC2' && isUndefinedCp1250(static_cast<unsigned char>(utf8[i + 1]));
    if (i < utf8.size() && !c1) continue;
    out += utf8ToCp1250(utf8.substr(from, i - from));
    if (c1) out += utf8[++i];
    from = i + 1;
  }
  return out;
}

// --- Keys and values ------------------------------------------------------

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A key path without the edge backslashes, as the caller wrote it.
std::string_view keyText(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return key;
}

// The form in which Windows-1250 key paths and value names are compared.
std::string matchForm(std::string_view cp1250) { return UpperCaseCE(cp1250); }

// Reads a quoted text with the escapes \\ and \" starting at s[pos] == '"';
// pos ends behind the closing quote. Empty when the quote is not closed.
std::optional<std::string> readQuoted(std::string_view s, std::size_t& pos) {
  std::string out;
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out += s[++i];
    } else if (s[i] == '"') {
      pos = i + 1;
      return out;
    } else {
      out += s[i];
    }
  }
  return std::nullopt;
}

std::string regQuoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// "xx,xx,..." to bytes; empty when anything else stands there.
std::optional<std::string> hexBytes(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  while (i < s.size()) {
    while (i < s.size() && (isBlank(s[i]) || s[i] == ',')) ++i;
    if (i == s.size()) break;
    if (i + 1 >= s.size() || digit(s[i]) < 0 || digit(s[i + 1]) < 0) return std::nullopt;
    out += static_cast<char>(digit(s[i]) * 16 + digit(s[i + 1]));
    i += 2;
  }
  return out;
}

enum class Kind { Text, Deleted, Other };

struct Value {
  std::size_t first = 0, last = 0;  // its lines
  std::string name;                 // UTF-8, as written
  Kind kind = Kind::Other;
  std::string text;                 // UTF-8
};

struct Section {
  std::string match;             // matchForm of the key path; unused when !current
  bool current = false;          // a key of HKEY_CURRENT_USER
  std::size_t lastContent = 0;   // last line that is not blank
  std::vector<Value> values;
};

// The section named by a "[...]" line, or nothing when the line is none.
std::optional<Section> sectionOf(std::string_view line, std::size_t index) {
  const auto t = trimBlanks(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  Section s;
  s.lastContent = index;
  const auto inner = t.substr(1, t.size() - 2);
  if (!inner.empty() && inner.front() == '-') return s;  // deletes the key: holds none
  const auto slash = inner.find('\\');
  const auto hive = inner.substr(0, slash);
  if (!startsWithNoCase(hive, kHive) || hive.size() != kHive.size()) return s;
  s.current = true;
  s.match = matchForm(keyText(cp1250Text(slash == std::string_view::npos ? "" : inner.substr(slash))));
  return s;
}

// A line that can carry on binary data: hex digits, commas, blanks and a
// closing "\".
bool isContinuation(std::string_view line) {
  for (const char c : line)
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ',' && !isBlank(c) && c != '\\') return false;
  return true;
}

// Parses the value starting at lines[i]; i ends on its last line.
std::optional<Value> valueAt(const std::vector<Line>& lines, std::size_t& i) {
  std::string_view s = lines[i].text;
  std::size_t pos = 0;
  while (pos < s.size() && isBlank(s[pos])) ++pos;
  Value v;
  v.first = i;
  if (pos < s.size() && s[pos] == '@') {
    ++pos;
  } else if (pos < s.size() && s[pos] == '"') {
    auto name = readQuoted(s, pos);
    if (!name) return std::nullopt;
    v.name = *name;
  } else {
    return std::nullopt;
  }
  while (pos < s.size() && isBlank(s[pos])) ++pos;
  if (pos >= s.size() || s[pos] != '=') return std::nullopt;
  ++pos;
  while (pos < s.size() && isBlank(s[pos])) ++pos;
  const auto data = s.substr(pos);
  if (!data.empty() && data.front() == '"') {
    std::size_t q = pos;
    auto text = readQuoted(s, q);
    if (!text) return std::nullopt;  // a broken line is no value
    v.kind = Kind::Text;
    v.text = *text;
  } else if (trimBlanks(data) == "-") {
    v.kind = Kind::Deleted;
  } else {
    // Binary forms may run over several lines, each but the last ending in "\".
    // A line that starts a value or a section is never a continuation, even
    // after a "\" at the end of the file's last binary line.
    std::string joined(trimBlanks(data));
    while (!joined.empty() && joined.back() == '\\' && i + 1 < lines.size() &&
           isContinuation(lines[i + 1].text)) {
      joined.pop_back();
      joined += trimBlanks(lines[++i].text);
    }
    if (!joined.empty() && joined.back() == '\\') joined.pop_back();
    v.kind = Kind::Other;
    if (startsWithNoCase(joined, "hex(2):")) {
      if (auto bytes = hexBytes(std::string_view(joined).substr(7))) {
        v.kind = Kind::Text;
        v.text = utf16ToUtf8(*bytes, true);
      }
    }
  }
  v.last = i;
  return v;
}

std::vector<Section> sectionsOf(const Document& doc) {
  std::vector<Section> sections;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    const auto& text = doc.lines[i].text;
    if (auto s = sectionOf(text, i)) {
      sections.push_back(std::move(*s));
      continue;
    }
    if (sections.empty()) continue;
    auto& cur = sections.back();
    if (!trimBlanks(text).empty()) cur.lastContent = i;
    if (!cur.current || trimBlanks(text).starts_with(";")) continue;
    const std::size_t first = i;
    if (auto v = valueAt(doc.lines, i)) {
      cur.values.push_back(std::move(*v));
      cur.lastContent = i;
    } else {
      i = first;
    }
  }
  return sections;
}

struct Found {
  const Section* section = nullptr;  // the last section of the key
  const Value* value = nullptr;      // the value that counts
};

Found find(const std::vector<Section>& sections, std::string_view key, std::optional<std::string_view> name) {
  Found f;
  const auto keyMatch = matchForm(keyText(key));
  const auto nameMatch = name ? matchForm(*name) : std::string();
  for (const auto& s : sections) {
    if (!s.current || s.match != keyMatch) continue;
    f.section = &s;
    if (!name) continue;
    for (const auto& v : s.values)
      if (matchForm(cp1250Text(v.name)) == nameMatch) f.value = &v;
  }
  return f;
}

// --- The file on disk -----------------------------------------------------


// The file's bytes; nothing when it is missing. unreadable is set when it
// exists but cannot be read.
std::optional<std::string> readBytes(const std::filesystem::path& path, bool* unreadable) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (unreadable) *unreadable = true;
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) {
    if (unreadable) *unreadable = true;
    return std::nullopt;
  }
  return bytes;
}

Document load(const std::filesystem::path& path) {
  auto bytes = readBytes(path, nullptr);
  return bytes ? parseDocument(*bytes) : Document{};
}

[[noreturn]] void refuse(const std::filesystem::path& path) {
  throw RegistryError(W("Do súboru registrov „") + PathText(path) + W("“ sa nedá zapisovať."));
}

// Replaces the file whole: a temporary file beside it, flushed, renamed over.
void store(const std::filesystem::path& path, const Document& doc) {
  const std::string bytes = serialize(doc);
  std::error_code ec;
  const auto target = std::filesystem::exists(path, ec) && std::filesystem::is_symlink(path, ec)
                          ? std::filesystem::canonical(path, ec)
                          : path;
  const auto dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  std::filesystem::create_directories(dir, ec);
  try {
    auto writer = AtomicFileWriter::WithUniqueTemp(target, dir / (target.filename().string() + ".tmp-XXXXXX"));
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) writer.setMode(st.st_mode & 07777);
    writer.write(bytes);
    writer.commit();
  } catch (const std::system_error&) {
    refuse(path);
  }
}

// The file as it is now, for a change; refused when it exists but cannot be
// read, so that a write never wipes what it could not see.
Document loadForChange(const std::filesystem::path& path) {
  bool unreadable = false;
  auto bytes = readBytes(path, &unreadable);
  if (unreadable) refuse(path);
  return bytes ? parseDocument(*bytes) : Document{};
}

void insertLine(Document& doc, std::size_t at, std::string text) {
  const std::string end = defaultLineEnd(doc);
  if (at > 0 && doc.lines[at - 1].end.empty()) doc.lines[at - 1].end = end;
  doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), end});
}

// Appends "[HKEY_CURRENT_USER\key]" (after the editor's header line when the
// file is new) and returns the index of the section's line.
std::size_t appendSection(Document& doc, std::string_view key) {
  if (doc.lines.empty()) {
    insertLine(doc, 0, std::string(kHeader));
    insertLine(doc, 1, "");
  } else if (!trimBlanks(doc.lines.back().text).empty()) {
    insertLine(doc, doc.lines.size(), "");
  }
  const auto k = keyText(key);
  insertLine(doc, doc.lines.size(),
             "[" + std::string(kHive) + (k.empty() ? "" : "\\" + fileText(k)) + "]");
  return doc.lines.size() - 1;
}

}  // namespace

RegistryFile::RegistryFile(std::filesystem::path path) : path_(std::move(path)) {}

bool RegistryFile::hasKey(std::string_view key) const {
  const auto sections = sectionsOf(load(path_));
  return find(sections, key, std::nullopt).section != nullptr;
}

std::string RegistryFile::readString(std::string_view key, std::string_view name) const {
  const auto sections = sectionsOf(load(path_));
  const auto f = find(sections, key, name);
  if (!f.value || f.value->kind == Kind::Deleted) return {};
  if (f.value->kind == Kind::Other)
    throw RegistryError(W("Hodnota „") + std::string(name) + W("“ kľúča „") + std::string(keyText(key)) +
                        W("“ v registroch nie je text."));
  return cp1250Text(f.value->text);
}

void RegistryFile::createKey(std::string_view key) {
  Document doc = loadForChange(path_);
  if (find(sectionsOf(doc), key, std::nullopt).section) return;
  appendSection(doc, key);
  store(path_, doc);
}

void RegistryFile::writeString(std::string_view key, std::string_view name, std::string_view value) {
  for (const auto text : {key, name, value})
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
      throw RegistryError(W("Riadkový zlom ani znak NUL sa do registrov nedajú zapísať."));
  Document doc = loadForChange(path_);
  const auto sections = sectionsOf(doc);
  const auto f = find(sections, key, name);
  const std::string data = "=" + regQuoted(fileText(value));
  if (f.value) {
    // The value's own spelling of its name stays.
    const auto first = f.value->first, last = f.value->last;
    doc.lines[first].text = (name.empty() ? "@" : regQuoted(f.value->name)) + data;
    if (last > first) {
      doc.lines[first].end = doc.lines[last].end;
      doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(first + 1),
                      doc.lines.begin() + static_cast<std::ptrdiff_t>(last + 1));
    }
  } else {
    const std::size_t after = f.section ? f.section->lastContent : appendSection(doc, key);
    insertLine(doc, after + 1, (name.empty() ? "@" : regQuoted(fileText(name))) + data);
  }
  store(path_, doc);
}

}  // namespace tarabuk
