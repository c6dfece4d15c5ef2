// The filter language on any text, over a small table whose values the
// comparisons can hit: what the cursor selects, through its lookups and kept
// orders, is exactly what testing every record one by one selects, in every
// order the table keeps.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "store/filter.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/date.h"

using namespace tarabuk;

namespace {

TableCursor& table() {
  static const std::unique_ptr<TableCursor> cursor = [] {
    SetShortDateFormat(DateFormat("d.M.yyyy"));
    auto c = std::make_unique<TableCursor>(UnsortedTableDef());
    c->setFolder(fuzz::ScratchFolder());
    c->setTableName("filter.DBF");
    c->createTable();
    c->open();
    const char* names[] = {"Ján", "jan", "Eva", "", "O'Brien", "ÉVA"};
    const char* subjects[] = {"Tlač", "RE: Tlač", "tlač faktúr", "", "RE: tlač", "Linux"};
    const char* dates[] = {"1.1.2003", "2.1.2003", "", "31.12.2002", "1.1.2003"};
    const char* addresses[] = {"*", "a@x.sk", "", "b@y.sk"};
    for (int i = 0; i < 24; ++i) {
      c->insert();
      c->setFieldText("OD", W(names[i % 6]));
      c->setFieldText("VEC", W(subjects[(i / 2) % 6]));
      c->setFieldDateText("DATUM", dates[i % 5]);
      c->setFieldText("REPLY_TO", addresses[(i / 3) % 4]);
      c->setFieldText("SPRAVA", "text");
      if (i % 7 == 6)
        c->post();  // no serial number
      else
        PostWithRecordNumber(*c, "EVCIS");
    }
    return c;
  }();
  return *cursor;
}

}  // namespace

FUZZ_TARGET(filter) {
  TableCursor& c = table();
  Table& t = *c.table();
  const std::string text(input);
  std::optional<Filter> filter;
  try {
    filter = Filter::Parse(text, t.fields(), ShortDateFormat());
  } catch (const StoreError&) {
  }
  std::vector<std::uint32_t> expected;
  if (filter)
    for (std::uint32_t row = 0; row < t.rowCount(); ++row)
      if (!t.deleted(row) && filter->matches(t, row)) expected.push_back(row);
  if (filter && !filter->selectsAll())
    if (const auto candidates = filter->candidates(t)) {
      FUZZ_CHECK(std::is_sorted(candidates->begin(), candidates->end()));
      for (const auto row : expected)
        FUZZ_CHECK(std::binary_search(candidates->begin(), candidates->end(), row));
    }

  bool accepted = true;
  try {
    c.setFilterText(text);
    c.setFiltered(true);
  } catch (const StoreError&) {
    accepted = false;
  }
  FUZZ_CHECK(accepted == filter.has_value());
  if (!accepted) {
    c.setFilterText("");
    return;
  }
  for (const char* index : {"", "DATUM", "VEC", "OD"}) {
    c.setIndexName(index);
    std::vector<std::uint32_t> selected;
    for (int p = 0; p < c.recordCount(); ++p) selected.push_back(c.rowAt(p));
    for (std::size_t i = 1; i < selected.size(); ++i)
      FUZZ_CHECK(*index ? !t.indexLess(t.indexNumber(index), selected[i], selected[i - 1])
                        : selected[i - 1] < selected[i]);
    std::sort(selected.begin(), selected.end());
    FUZZ_CHECK(selected == expected);
  }
}
