// No moment where a stored post lacks its serial number: a crash at any
// point leaves every record findable by EVCIS.
#include <gtest/gtest.h>

#include <functional>

#include "discussions/discussion_ops.h"
#include "import/post_record.h"
#include "store/post_fixture.h"
#include "store/table.h"

namespace tarabuk::test {
namespace {

class RecordNumberTest : public PostTablesTest {
protected:
  // Watches the cursor: at every change it tells, every record of the table
  // must already hold its own record number.
  void watch(TableCursor& c) {
    c.addObserver([this, &c](CursorChange, int) {
      Table* t = c.table();
      if (!t) return;
      const int f = t->fieldIndex("EVCIS");
      for (std::uint32_t r = 0; r < t->rowCount(); ++r)
        if (t->number(r, f) != std::optional<double>(r + 1)) ++unnumbered;
    });
  }
  int unnumbered = 0;
};

TEST_F(RecordNumberTest, ImportedPostsAndNewDiscussionsAreWrittenWithTheirNumber) {
  watch(*unsorted);
  watch(*sorted);
  for (int i = 0; i < 3; ++i)
    StorePost(*unsorted, {"Ján", "jan@x.sk", "Tlačiareň " + std::to_string(i), "12.1.2003", "text"});
  unsorted->setFiltered(false);
  unsorted->first();
  MakeDiscussion(*sorted, *unsorted, "Hardware");
  unsorted->next();
  MakeDiscussion(*sorted, *unsorted, "Hardware");
  EXPECT_EQ(unnumbered, 0);
  EXPECT_EQ(sorted->table()->rowCount(), 2u);
  EXPECT_EQ(sorted->fieldNumber("EVCIS"), 2);
}

}  // namespace
}  // namespace tarabuk::test
