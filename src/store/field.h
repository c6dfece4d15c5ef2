#pragma once
// Field and index definitions of a dBASE table.
#include <cstdint>
#include <string>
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
};

// A named index whose key joins fields in order; text parts order by the
// Slovak collation ignoring letter case, dates by day, ties by record number.
struct IndexDef {
  std::string name;
  std::vector<std::string> fields;
};

struct TableDef {
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
};

}  // namespace tarabuk
