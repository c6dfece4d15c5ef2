#pragma once
// The current user's registry (HKEY_CURRENT_USER) kept as a small text file
// in the format of the Windows registry editor's exports:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Microsoft\Outlook Express]
//   "Store Root"="C:\\Documents and Settings\\jan\\Store"
//
// - Key paths are given below HKEY_CURRENT_USER, with or without a leading
//   "\" ("\Software\Microsoft\Outlook Express"); key paths and value names
//   match without regard to letter case, as in the registry. Sections of
//   other hives and deleting sections ("[-...]") hold no key here.
// - A value is `"Name"="text"` (or `@="text"` for the key's default value)
//   with the escapes \\ and \"; an expandable string exported as
//   `hex(2):..` (UTF-16, lines continued with "\") reads as text too, its
//   %VARIABLE% references left as they stand. When a value is given twice the
//   later one counts, as when the file is imported.
// - A missing file, key or value reads as empty text. A value of another type
//   (dword:, hex:, ...) cannot be read as text: RegistryError.
// - On disk the file is UTF-8 (a byte order mark is allowed and kept). A file
//   saved by the registry editor itself is UTF-16 with a byte order mark; it
//   is read as well and written back as UTF-16. At this interface every text
//   is Windows-1250, as everywhere in the core.
// - Writing replaces the value's line, or adds it at the end of its key's
//   section, or adds the section at the end of the file; every other line
//   stays as it was. The file is replaced whole (temporary file, flushed,
//   renamed), never left half-written.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarabuk {

// A value that is no text, or a write that did not reach the file. The text
// is Windows-1250, ready for an error box.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RegistryFile {
 public:
  explicit RegistryFile(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  bool hasKey(std::string_view key) const;

  // The text value `name` of `key` ("" names the default value); empty when
  // the file, the key or the value is missing.
  std::string readString(std::string_view key, std::string_view name) const;

  // Adds the key's section when the file has none; the first write creates
  // the file.
  void createKey(std::string_view key);

  // Creates the key when needed and sets the text value. CR, LF and NUL
  // cannot be written in this format and are refused (RegistryError).
  void writeString(std::string_view key, std::string_view name, std::string_view value);

 private:
  std::filesystem::path path_;
};

}  // namespace tarabuk
