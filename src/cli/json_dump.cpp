#include "cli/json_dump.h"

#include <cmath>
#include <cstdio>

#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/json_text.h"

namespace tarabuk {

std::string RecordJson(const TableCursor& cursor) {
  std::string out = "{\"recno\":" + std::to_string(cursor.recNo());
  for (const auto& f : cursor.fields()) {
    out += ",\"" + f.name + "\":";
    switch (f.type) {
      case FieldType::Character:
      case FieldType::Memo: out += JsonString(cp1250ToUtf8(cursor.fieldText(f.name))); break;
      case FieldType::Date: {
        const auto d = cursor.fieldDate(f.name);
        char buf[16];
        if (d) std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d->year(), d->month(), d->day());
        out += d ? "\"" + std::string(buf) + "\"" : "null";
        break;
      }
      case FieldType::Logical: {
        const std::string t = cursor.fieldText(f.name);
        out += t.empty() ? "null" : t == "T" ? "true" : "false";
        break;
      }
      case FieldType::Float:
      case FieldType::Numeric: {
        const auto n = cursor.fieldNumber(f.name);
        char buf[64];
        if (n) std::snprintf(buf, sizeof buf, *n == std::floor(*n) ? "%.0f" : "%.17g", *n);
        out += n ? std::string(buf) : "null";
        break;
      }
    }
  }
  return out + "}";
}

void DumpRecords(TableCursor& cursor, std::FILE* out) {
  for (cursor.first(); !cursor.eof(); cursor.next()) std::fprintf(out, "%s\n", RecordJson(cursor).c_str());
}

}  // namespace tarabuk
