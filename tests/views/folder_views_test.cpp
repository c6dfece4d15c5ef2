// A folder's view of the sorted table comes from the lookup of its name, and
// once every discussion of the list has passed, the next views take the list
// without reading the texts again: they stay right while discussions move
// into and out of the folder, by this program and by another.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "store/post_fixture.h"
#include "store/table.h"
#include "util/text.h"

namespace tarabuk::test {
namespace {

const char* const kFolderFilter = "DISKUSIA='Tlač'";

std::vector<int> shownFolder(TableCursor& c) {
  c.setIndexName("VEC");
  c.setFilterText(W(kFolderFilter));
  c.setFiltered(true);
  std::vector<int> out;
  for (c.first(); !c.eof(); c.next()) out.push_back(c.recNo());
  std::sort(out.begin(), out.end());
  return out;
}

void setFolder(TableCursor& c, int recNo, const std::string& folder) {
  c.setFilterText("EVCIS=" + std::to_string(recNo));
  c.setFiltered(true);
  ASSERT_EQ(c.recordCount(), 1);
  c.edit();
  c.setFieldText("DISKUSIA", W(folder));
  c.post();
}

class FolderViewsTest : public PostTablesTest {
protected:
  int addDiscussion(TableCursor& c, int n, const std::string& folder) {
    const int recNo = add(c, {"od", "", "1.2.2003", "vec " + std::to_string(n), ""});
    setFolder(c, recNo, folder);
    return recNo;
  }
  // Both programs' views against the records as the file holds them.
  void expectFolderRight(const std::string& after) {
    TableCursor fresh(SortedTableDef());
    openAsOther(fresh, kSortedTableName);
    std::vector<int> expected;
    for (fresh.first(); !fresh.eof(); fresh.next())
      if (UpperCaseCE(fresh.fieldText("DISKUSIA")) == UpperCaseCE(W("Tlač"))) expected.push_back(fresh.recNo());
    for (TableCursor* c : {sorted.get(), &other})
      EXPECT_EQ(shownFolder(*c), expected) << after << ": " << (c == &other ? "the other program" : "this program");
  }
  TableCursor other{SortedTableDef()};
};

TEST_F(FolderViewsTest, AFolderFollowsEveryMoveOfEitherProgram) {
  const std::vector<std::string> folders = {"Tlač", "tlač", "Siete", "Tlačiarne", "TLAČ"};
  for (int i = 0; i < 40; ++i) addDiscussion(*sorted, i, folders[static_cast<std::size_t>(i) % folders.size()]);
  openAsOther(other, kSortedTableName);
  expectFolderRight("start");
  expectFolderRight("the same view again");  // now taken without reading the texts

  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"this program moves a discussion out of the folder", [&] { setFolder(*sorted, 1, "Siete"); }},
      {"this program moves one in", [&] { setFolder(*sorted, 3, "tLAČ"); }},
      {"this program moves one to a folder of a longer name", [&] { setFolder(*sorted, 6, "Tlač2"); }},
      {"this program appends one to the folder", [&] { addDiscussion(*sorted, 41, "Tlač"); }},
      {"the other program moves one out", [&] { setFolder(other, 11, "Siete"); }},
      {"the other program moves one in", [&] { setFolder(other, 13, "Tlač"); }},
      {"the other program appends one", [&] { addDiscussion(other, 42, "TLAČ"); }},
  };
  for (const auto& [what, step] : steps) {
    step();
    expectFolderRight(what);
    expectFolderRight(what + ", the same view again");
  }
}

}  // namespace
}  // namespace tarabuk::test
