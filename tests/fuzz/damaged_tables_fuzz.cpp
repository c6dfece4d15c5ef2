// A table whose three files are any bytes: it opens or is refused with an
// error; once open, every record reads in every order; a record appended and
// a record changed are there, as written, after closing and opening again.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "util/date.h"

using namespace tarabuk;

namespace {

std::uint32_t u32(std::string_view& in) {
  std::uint32_t n = 0;
  if (in.size() >= 4) {
    std::memcpy(&n, in.data(), 4);
    in.remove_prefix(4);
  }
  return n;
}

void walk(TableCursor& c) {
  for (const char* index : {"", "DATUM", "VEC", "OD"}) {
    c.setIndexName(index);
    int seen = 0;
    for (c.first(); !c.eof(); c.next()) {
      FUZZ_CHECK(++seen <= c.recordCount());
      for (const auto& f : c.fields()) (void)c.fieldText(f.name);
    }
  }
}

}  // namespace

FUZZ_TARGET(damaged_tables) {
  static const bool formatSet = [] {
    SetShortDateFormat(DateFormat("d.M.yyyy"));
    return true;
  }();
  (void)formatSet;
  // The lengths of the table file and of the memo file, then the files; the
  // rest is the index file.
  std::string_view in = input;
  const auto part = [&in] {
    const std::size_t length = u32(in);  // before in.size(): it takes the four bytes
    const std::string_view bytes = in.substr(0, std::min(length, in.size()));
    in.remove_prefix(bytes.size());
    return bytes;
  };
  const std::string_view dbf = part();
  const std::string_view dbt = part();
  const std::string& folder = fuzz::ScratchFolder();
  fuzz::WriteScratchFile(folder + "/t.DBF", dbf);
  fuzz::WriteScratchFile(folder + "/t.DBT", dbt);
  fuzz::WriteScratchFile(folder + "/t.MDX", in);

  TableCursor c(UnsortedTableDef());
  c.setFolder(folder);
  c.setTableName("t.DBF");
  int count = 0;
  std::uint32_t changed = 0;
  try {
    c.open();
    walk(c);
    c.insert();
    c.setFieldText("OD", "fuzz");
    c.setFieldText("VEC", "zapis");
    c.setFieldDateText("DATUM", "1.2.2003");
    c.setFieldText("SPRAVA", "text po zapise");
    PostWithRecordNumber(c, "EVCIS");
    count = static_cast<int>(c.table()->rowCount());
    c.setIndexName("");
    c.setFiltered(false);
    c.first();
    changed = static_cast<std::uint32_t>(c.recNo() - 1);
    c.edit();
    c.setFieldText("SPRAVA", "zmeneny text");
    c.post();
    c.close();
  } catch (const StoreError&) {
    return;  // refused as damaged, or not this program's table
  }
  // What was written opens again and reads back.
  c.open();
  walk(c);
  Table& t = *c.table();
  FUZZ_CHECK(static_cast<int>(t.rowCount()) == count);
  const auto last = static_cast<std::uint32_t>(count - 1);
  FUZZ_CHECK(c.rowText(last, c.fieldIndex("OD")) == "fuzz");
  FUZZ_CHECK(c.rowText(last, c.fieldIndex("VEC")) == "zapis");
  FUZZ_CHECK(c.rowText(last, c.fieldIndex("DATUM")) == "1.2.2003");
  FUZZ_CHECK(t.number(last, c.fieldIndex("EVCIS")) == std::optional<double>(count));
  FUZZ_CHECK(c.rowText(changed, c.fieldIndex("SPRAVA")) == "zmeneny text");
  if (changed != last) FUZZ_CHECK(c.rowText(last, c.fieldIndex("SPRAVA")) == "text po zapise");
}
