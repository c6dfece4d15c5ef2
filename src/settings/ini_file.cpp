#include "settings/ini_file.h"

#include <limits>
#include <system_error>
#include <utility>

#include "util/file_replace.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "util/path_text.h"

namespace tarabuk {

namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The value part of a key line as it reads back.
std::string ReadValue(std::string_view raw) {
  std::string value = Trim(raw);
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (value.size() > kIniMaxValueChars) value.resize(kIniMaxValueChars);
  return value;
}

// Decimal with an optional sign, or hexadecimal behind "0x" (up to 32 bits,
// taken as a signed 32-bit value: 0xFFFFFFFF is -1). Anything else fails.
bool ParseInteger(std::string_view text, std::int32_t& out) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::uint64_t v = 0;
    for (char c : text.substr(2)) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return false;
      v = v * 16 + static_cast<std::uint64_t>(d);
      if (v > 0xFFFFFFFFull) return false;
    }
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

void CheckOneLine(std::string_view what, std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos)
    throw std::invalid_argument("settings " + std::string(what) + " holds a line break");
}

}  // namespace

IniContents::IniContents(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t stop = bytes.find_first_of("\r\n", i);
    Line line;
    if (stop == std::string_view::npos) {
      line.text = std::string(bytes.substr(i));
      i = bytes.size();
    } else {
      line.text = std::string(bytes.substr(i, stop - i));
      const bool crlf = bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n';
      line.end = std::string(bytes.substr(stop, crlf ? 2 : 1));
      i = stop + line.end.size();
    }
    lines_.push_back(std::move(line));
  }
  index();
}

void IniContents::index() {
  sections_.clear();
  Section* current = nullptr;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string trimmed = Trim(lines_[i].text);
    if (trimmed.empty() || trimmed[0] == ';') continue;
    if (trimmed[0] == '[') {
      const std::size_t close = trimmed.find(']');
      const std::string name =
          UpperCaseCE(Trim(std::string_view(trimmed).substr(1, close == std::string::npos
                                                                    ? std::string::npos
                                                                    : close - 1)));
      // Only the first section of a name is read and written.
      auto [it, added] = sections_.try_emplace(name, Section{i, i + 1, {}});
      current = added ? &it->second : nullptr;
      continue;
    }
    if (current == nullptr) continue;  // before any section, or in a repeated one
    const std::size_t eq = trimmed.find('=');
    const std::string key = UpperCaseCE(Trim(std::string_view(trimmed).substr(0, eq)));
    current->keys.try_emplace(key, i);
    current->end = i + 1;
  }
}

const IniContents::Line* IniContents::find(std::string_view section, std::string_view key) const {
  const auto s = sections_.find(UpperCaseCE(Trim(section)));
  if (s == sections_.end()) return nullptr;
  const auto k = s->second.keys.find(UpperCaseCE(Trim(key)));
  if (k == s->second.keys.end()) return nullptr;
  return &lines_[k->second];
}

bool IniContents::hasKey(std::string_view section, std::string_view key) const {
  return find(section, key) != nullptr;
}

std::string IniContents::readString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  const Line* line = find(section, key);
  if (line == nullptr) return std::string(fallback);
  const std::size_t eq = line->text.find('=');
  if (eq == std::string::npos) return std::string();
  return ReadValue(std::string_view(line->text).substr(eq + 1));
}

std::int32_t IniContents::readInteger(std::string_view section, std::string_view key,
                                      std::int32_t fallback) const {
  std::int32_t value;
  return ParseInteger(readString(section, key, ""), value) ? value : fallback;
}

bool IniContents::readBool(std::string_view section, std::string_view key, bool fallback) const {
  return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniContents::writeString(std::string_view section, std::string_view key,
                              std::string_view value) {
  CheckOneLine("section", section);
  CheckOneLine("key", key);
  CheckOneLine("value", value);
  std::string text;
  text.reserve(key.size() + 1 + value.size());
  text += key;
  text += '=';
  text += value;

  const auto s = sections_.find(UpperCaseCE(Trim(section)));
  if (s != sections_.end()) {
    const auto k = s->second.keys.find(UpperCaseCE(Trim(key)));
    if (k != s->second.keys.end()) {
      lines_[k->second].text = std::move(text);  // its line end stays
      return;
    }
    const std::size_t at = s->second.end;
    if (lines_[at - 1].end.empty()) lines_[at - 1].end = "\r\n";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), "\r\n"});
  } else {
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = "\r\n";
    lines_.push_back(Line{"[" + std::string(section) + "]", "\r\n"});
    lines_.push_back(Line{std::move(text), "\r\n"});
  }
  index();
}

void IniContents::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
  writeString(section, key, IntToText(value));
}

void IniContents::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

std::string IniContents::bytes() const {
  std::string out;
  for (const auto& line : lines_) {
    out += line.text;
    out += line.end;
  }
  return out;
}

std::string IniQuoted(std::string_view value) {
  if (value.size() <= kIniMaxValueChars && ReadValue(value) == value) return std::string(value);
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '"';
  quoted += value;
  quoted += '"';
  return quoted;
}

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

IniContents IniFile::read() const {
  try {
    const auto bytes = ReadWholeFile(path_);
    return bytes ? IniContents(*bytes) : IniContents();
  } catch (const std::system_error&) {
    return IniContents();
  }
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  return read().readString(section, key, fallback);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const {
  return read().readInteger(section, key, fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
  return read().readBool(section, key, fallback);
}

void IniFile::update(const std::function<void(IniContents&)>& change) {
  const std::string refused = "Unable to write to " + PathText(path_);
  IniContents contents;
  try {
    // A file that exists but cannot be read must not be replaced by a file
    // holding only the new keys.
    if (const auto bytes = ReadWholeFile(path_)) contents = IniContents(*bytes);
  } catch (const std::system_error&) {
    throw IniFileError(refused);
  }
  change(contents);
  try {
    // A new account has no configuration folder yet (nor, maybe, the folder
    // above it); the first write makes them.
    if (const auto folder = path_.parent_path(); !folder.empty()) std::filesystem::create_directories(folder);
    ReplaceFile(path_, contents.bytes());
  } catch (const std::system_error&) {
    throw IniFileError(refused);
  }
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  update([&](IniContents& c) { c.writeString(section, key, value); });
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
  update([&](IniContents& c) { c.writeInteger(section, key, value); });
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  update([&](IniContents& c) { c.writeBool(section, key, value); });
}

}  // namespace tarabuk
