#include "support/engine_posts.h"

#include "store/post_tables.h"
#include "store/table_cursor.h"
#include "support/bench_tables.h"
#include "util/date.h"

namespace tarabuk::bench {

void WritePostTables(const std::filesystem::path& folder, const std::vector<BenchPost>& posts) {
  std::filesystem::create_directories(folder);
  TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
  OpenPostTables(sorted, unsorted, folder);
  unsorted.setFiltered(false);
  for (const auto& p : posts) AddPost(unsorted, p, true);
  unsorted.flush();
}

}  // namespace tarabuk::bench
