#pragma once
// Post tables in a temporary folder, and adding posts the way the importers
// do: insert, then post with the record number in EVCIS.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table_cursor.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk::test {

struct Post {
  std::string od, replyTo, datum, vec, sprava;
};

class PostTablesTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetShortDateFormat(DateFormat("d.M.yyyy"));
    reopen();
  }
  void reopen() {
    sorted.reset();
    unsorted.reset();
    sorted = std::make_unique<TableCursor>(SortedTableDef());
    unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    OpenPostTables(*sorted, *unsorted, dir.path());
  }
  void closeAll() {
    sorted.reset();
    unsorted.reset();
  }

  // The table opened as another program opens it.
  void openAsOther(TableCursor& other, const char* tableName) const {
    other.setFolder(dir.path());
    other.setTableName(tableName);
    other.open();
  }

  // Returns the record number.
  static int add(TableCursor& c, const Post& p) {
    c.insert();
    c.setFieldText("OD", W(p.od));
    c.setFieldText("REPLY_TO", W(p.replyTo));
    c.setFieldDateText("DATUM", p.datum);
    c.setFieldText("VEC", W(p.vec));
    c.setFieldText("SPRAVA", W(p.sprava));
    PostWithRecordNumber(c, "EVCIS");
    return c.recNo();
  }

  // Record numbers that the cursor selects, in its order.
  static std::vector<int> selected(TableCursor& c) {
    std::vector<int> out;
    for (c.first(); !c.eof(); c.next()) out.push_back(c.recNo());
    return out;
  }

  TempDir dir;
  std::unique_ptr<TableCursor> sorted, unsorted;
};

}  // namespace tarabuk::test
