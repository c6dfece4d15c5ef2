#include "support/bench_tables.h"

#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table_cursor.h"

namespace tarabuk::bench {

std::string DateText(Date d) { return ShortDateFormat().format(d); }

void AddPost(TableCursor& c, const BenchPost& p, bool asSorted) {
  const bool attached = asSorted && p.attached;
  c.insert();
  c.setFieldText("OD", p.od);
  c.setFieldText("REPLY_TO", attached ? std::string("*") : p.replyTo);
  c.setFieldDate("DATUM", p.datum);
  c.setFieldText("VEC", p.vec);
  c.setFieldText("SPRAVA", attached ? std::string() : p.sprava);
  PostWithRecordNumber(c, "EVCIS");
}

void AddDiscussion(TableCursor& c, const BenchDiscussion& d, const std::string& text) {
  c.insert();
  c.setFieldText("OD", d.od);
  c.setFieldText("REPLY_TO", d.replyTo);
  c.setFieldDate("DATUM", d.datum);
  c.setFieldText("VEC", d.vec);
  c.setFieldText("SPRAVA", text);
  c.setFieldText("DISKUSIA", d.diskusia);
  if (d.favourite) c.setFieldBool("OBLUBENE", true);
  PostWithRecordNumber(c, "EVCIS");
}

namespace {
bool rewritten(const BenchDiscussion& d, std::size_t i) { return d.replies > 0 && i % 3 == 0; }
}  // namespace

void BuildSortedTable(const BenchData& data, const std::filesystem::path& folder, bool withWaste) {
  TableCursor c(SortedTableDef());
  c.setFolder(folder);
  c.setTableName(kSortedTableName);
  c.createTable();
  c.open();
  const auto& ds = data.discussions;
  for (std::size_t i = 0; i < ds.size(); ++i)
    AddDiscussion(c, ds[i], withWaste && rewritten(ds[i], i) ? ds[i].earlierSprava : ds[i].sprava);
  if (withWaste) {
    for (std::size_t i = 0; i < ds.size(); ++i) {
      if (!rewritten(ds[i], i)) continue;
      c.moveTo(static_cast<int>(i));
      c.edit();
      c.setFieldText("SPRAVA", ds[i].sprava);
      c.post();
    }
  }
  c.close();
}

void BuildUnsortedTable(const BenchData& data, const std::filesystem::path& folder) {
  TableCursor c(UnsortedTableDef());
  c.setFolder(folder);
  c.setTableName(kUnsortedTableName);
  c.createTable();
  c.open();
  const auto& posts = data.posts;
  for (const auto& p : posts) AddPost(c, p);
  for (std::size_t i = 0; i < posts.size(); ++i) {
    if (!posts[i].attached) continue;
    c.moveTo(static_cast<int>(i));
    c.edit();
    c.setFieldText("REPLY_TO", "*");
    c.setFieldText("SPRAVA", "");
    c.post();
  }
  c.close();
}

}  // namespace tarabuk::bench
