#pragma once
// The dBASE table file (.dbf): header, field descriptors and the fixed-width
// record layout. We write dBASE IV with memo (version 0x8B, language driver
// 0xC8 = Windows-1250); we read dBASE III (0x03, 0x83) and IV (0x04, 0x8B)
// alike.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/binary_io.h"
#include "store/field.h"

namespace tarabuk {

struct DbfLayout {
  std::uint8_t version = 0x8B;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t languageDriver = 0xC8;
  bool productionIndex = false;
  std::vector<FieldDef> fields;
  std::vector<std::uint16_t> offsets;  // of each field within a record, after the deletion flag

  bool hasMemo() const;
  // dBASE III memo files (version 0x83) end each text with 0x1A 0x1A;
  // dBASE IV ones (0x8B: bit 3 set) carry a length in a block header.
  bool dbase3Memo() const { return (version & 0x08) == 0; }
  std::uint64_t recordOffset(std::uint32_t row) const {
    return headerLength + static_cast<std::uint64_t>(row) * recordLength;
  }
};

// The layout a new table gets; productionIndex says whether an .mdx goes with it.
DbfLayout NewDbfLayout(const std::vector<FieldDef>& fields, bool productionIndex,
                       const std::vector<std::string>& indexedFields);

// Reads and checks the header; throws a StoreError naming the file when it is
// not a dBASE table or is cut short.
DbfLayout ReadDbfLayout(const File& file);
// The same without holding the header's count against the file's size: the
// check and the repair read what is there of a table cut short.
DbfLayout ReadDbfHeader(const File& file);

// Where the header holds the count of edits that every writer of this
// program raises after changing records, so that the others see it: four
// of the bytes that dBASE IV leaves to multi-user use. New tables hold 0;
// other dBASE tools neither read nor change it.
constexpr std::size_t kDbfEditCountOffset = 24;
// The header bytes an append rewrites: version, date, count and lengths.
constexpr std::size_t kDbfAppendHeaderBytes = 12;

// The 32-byte header block with the record count and today's date.
std::vector<unsigned char> EncodeDbfHeader(const DbfLayout& layout);
// Header, field descriptors and terminator: everything before the records.
std::vector<unsigned char> EncodeDbfPreamble(const DbfLayout& layout,
                                             const std::vector<std::string>& indexedFields);

// The value of one field as the record holds it.
struct FieldValue {
  std::string text;                 // Character (without trailing blanks); Memo text when loaded
  std::int32_t day = 0;             // Date: day number, 0 when unset
  std::int8_t logical = -1;         // Logical: -1 unset, 0 false, 1 true
  std::optional<double> number;     // Float and Numeric
  std::uint32_t memoBlock = 0;      // Memo: first block, 0 when none
  bool memoLoaded = false;          // Memo: text holds the memo's text
  bool memoChanged = false;         // Memo: text must be written on post
};

void DecodeField(const FieldDef& def, const unsigned char* bytes, FieldValue& out);
// A character value as a reopened table reads it: cut to the field width,
// trailing blanks and NULs dropped.
std::string_view StoredText(std::string_view text, std::size_t width);
void EncodeField(const FieldDef& def, const FieldValue& value, unsigned char* bytes);

}  // namespace tarabuk
