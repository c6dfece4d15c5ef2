#pragma once
// The settings file: an ini-style text file in Windows-1250 with CR LF line
// ends, read and written by the rules of the Windows profile functions:
//
// - "[Section]" lines open sections, "key=value" lines hold settings; lines
//   starting with ";" are comments. Section and key names match without
//   regard to letter case (UpperCaseCE, so accented letters too); the first
//   section and the first key of a name count.
// - Reading drops blanks around the value and then one enclosing pair of
//   double or single quotes, and cuts the value to 2047 characters. Whole
//   numbers may be given in hexadecimal behind "0x"; a value that is no whole
//   number reads as the default, and so does a missing section or key.
// - Writing replaces the key's line, or adds the key after the last line of
//   its section, or adds the section at the end of the file; every other byte
//   of the file stays as it was.
//
// The file is never held open: every read takes the whole file and closes
// it, every write reads, changes and replaces it, flushed to disk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarabuk {

// "Unable to write to <file>": the file could not be written; nothing of the
// refused write reached it.
class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kIniMaxValueChars = 2047;

// One settings file's contents in memory, with the reading and writing rules
// above. Several reads or writes on one copy cost one pass over the file.
class IniContents {
 public:
  IniContents() = default;
  explicit IniContents(std::string_view bytes);

  std::string readString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  std::int32_t readInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;
  // True when the number is not 0.
  bool readBool(std::string_view section, std::string_view key, bool fallback) const;
  bool hasKey(std::string_view section, std::string_view key) const;

  // The value is written as given; CR or LF in a name or value would break
  // the line and are refused with std::invalid_argument.
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  // Decimal without leading zeros.
  void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
  // "1" or "0".
  void writeBool(std::string_view section, std::string_view key, bool value);

  std::string bytes() const;

 private:
  struct Line {
    std::string text;
    std::string end;  // "\r\n", "\n", "\r", or "" for a last line without one
  };
  struct Section {
    std::size_t header;  // index of the "[...]" line
    std::size_t end;     // one past its last line
    std::unordered_map<std::string, std::size_t> keys;  // upper-cased key -> line
  };

  void index();
  const Line* find(std::string_view section, std::string_view key) const;

  std::vector<Line> lines_;
  std::unordered_map<std::string, Section> sections_;  // upper-cased name
};

// The value to write so that readString gives value back unchanged: value
// itself, or value between double quotes where its edge blanks or enclosing
// quotes would otherwise be dropped on reading.
std::string IniQuoted(std::string_view value);

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // The file as it is now; a missing or unreadable file is empty, so every
  // key reads as its default.
  IniContents read() const;

  std::string readString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  std::int32_t readInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;
  bool readBool(std::string_view section, std::string_view key, bool fallback) const;

  // Each write is one operation on the file, flushed before it returns; the
  // first write creates the file. Throws IniFileError when refused.
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
  void writeBool(std::string_view section, std::string_view key, bool value);

  // Several writes as one operation: change works on the current contents,
  // which are then written once. A refused write writes none of them.
  void update(const std::function<void(IniContents&)>& change);

 private:
  std::filesystem::path path_;
};

}  // namespace tarabuk
