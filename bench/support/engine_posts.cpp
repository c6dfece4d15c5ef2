#include "support/engine_posts.h"

#include "store/post_tables.h"
#include "store/table_cursor.h"
#include "util/date.h"

namespace tarabuk::bench {

void AddBenchPost(TableCursor& c, const BenchPost& p) {
  c.insert();
  c.setFieldText("OD", p.od);
  c.setFieldText("REPLY_TO", p.attached ? std::string("*") : p.replyTo);
  c.setFieldDate("DATUM", p.datum);
  c.setFieldText("VEC", p.vec);
  c.setFieldText("SPRAVA", p.attached ? std::string() : p.sprava);
  c.post();
  c.edit();
  c.setFieldNumber("EVCIS", c.recNo());
  c.post();
}

void WritePostTables(const std::filesystem::path& folder, const std::vector<BenchPost>& posts) {
  std::filesystem::create_directories(folder);
  TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
  OpenPostTables(sorted, unsorted, folder);
  unsorted.setFiltered(false);
  for (const auto& p : posts) AddBenchPost(unsorted, p);
  unsorted.flush();
}

}  // namespace tarabuk::bench
