#pragma once
// Field and index definitions of a dBASE table.
#include <cstdint>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

enum class FieldType : char {
  Character = 'C',
  Date = 'D',
  Memo = 'M',
  Logical = 'L',
  Float = 'F',    // what we write for numbers
  Numeric = 'N',  // what dBASE III tools write; read and written alike
};

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  FieldType type;
  int width;
  int decimals = 0;
  // A field this program added after its first tables were written, behind
  // the first ones: a table file may lack it until its next open for sole
  // use adds it, and works without it until then.
  bool addedLater = false;
};

// A named index whose key joins fields in order; text parts order by the
// Slovak collation ignoring letter case, dates by day, ties by record number.
struct IndexDef {
  std::string name;
  std::vector<std::string> fields;
};

// A filter's comparison of a character field with a constant (upper-cased),
// made for every row as the table reads its records, so that the first view
// that asks for it reads no text again.
struct OpenTest {
  std::string field;
  std::string upper;
  bool prefix = false;
};

struct TableDef {
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
  std::vector<OpenTest> openTests = {};
};

// The fields the named indexes lead with: dBASE IV marks them in the table's
// field descriptors.
inline std::vector<std::string> IndexedFieldNames(const std::vector<IndexDef>& indexes) {
  std::vector<std::string> names;
  for (const auto& ix : indexes) names.push_back(ix.fields.front());
  return names;
}

// Names of fields, indexes and tags as dBASE compares them: ASCII letters
// without regard to case.
inline bool SameName(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// The field named name, letter case ignored; -1 when there is none.
inline int FieldNamed(const std::vector<FieldDef>& fields, std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (SameName(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace tarabuk
