// The filter language on any text, over a small table whose values the
// comparisons can hit: what the cursor selects, through its lookups and kept
// orders, is exactly what testing every record one by one selects, in every
// order the table keeps. The same holds for the text read with exact
// constants, as the program reads the filters it composes, which accepts
// what the language accepts.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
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
    const char* subjects[] = {"Tlač", "RE: Tlač", "tlač faktúr", "", "RE: tlač", "Linux", "RE: Tla*"};
    const char* dates[] = {"1.1.2003", "2.1.2003", "", "31.12.2002", "1.1.2003"};
    const char* addresses[] = {"*", "a@x.sk", "", "b@y.sk"};
    for (int i = 0; i < 24; ++i) {
      c->insert();
      c->setFieldText("OD", W(names[i % 6]));
      c->setFieldText("VEC", W(subjects[(i / 2) % 7]));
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

namespace {

// What the cursor selects with filter set, in every order, against testing
// each record; the filter stays set for the next input.
void checkSelection(TableCursor& c, const std::optional<Filter>& filter, const std::function<void()>& set) {
  Table& t = *c.table();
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
    set();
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

std::optional<Filter> parsed(const std::string& text, const Table& t, Filter::Constants constants) {
  try {
    return Filter::Parse(text, t.fields(), ShortDateFormat(), constants);
  } catch (const StoreError&) {
    return std::nullopt;
  }
}

}  // namespace

FUZZ_TARGET(filter) {
  TableCursor& c = table();
  const std::string text(input);
  const auto filter = parsed(text, *c.table(), Filter::Constants::Prefixes);
  checkSelection(c, filter, [&] { c.setFilterText(text); });
  const auto exact = parsed(text, *c.table(), Filter::Constants::Exact);
  FUZZ_CHECK(exact.has_value() == filter.has_value());
  checkSelection(c, exact, [&] {
    if (!exact) throw StoreError("refused");
    c.setFilter(*exact, text);
  });
}
