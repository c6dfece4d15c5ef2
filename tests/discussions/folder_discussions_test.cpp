#include "discussions/folder_discussions.h"

#include <gtest/gtest.h>

#include "store/post_fixture.h"
#include "views/discussion_views.h"
#include "views/view_filters.h"

namespace tarabuk::test {
namespace {

class FolderDiscussionsTest : public PostTablesTest {
protected:
  int discussion(const char* subject, const char* folder) {
    const int n = add(*sorted, {"Autor", "autor@example.sk", "1.3.2024", subject, "text"});
    sorted->edit();
    sorted->setFieldText("DISKUSIA", W(folder));
    sorted->post();
    return n;
  }
  std::vector<std::string> storedFolders() {
    std::vector<std::string> out;
    sorted->setFiltered(false);
    sorted->setIndexName("");
    for (sorted->first(); !sorted->eof(); sorted->next()) out.push_back(cp1250ToUtf8(sorted->fieldText("DISKUSIA")));
    return out;
  }
};

TEST_F(FolderDiscussionsTest, AFoldersDiscussionsMoveWhileTheListStaysAsItWas) {
  discussion("Laser", "Tlačiarne");
  discussion("Atrament", "TLAČIARNE ");
  const int chess = discussion("Šach", "Hry");
  discussion("Go", "Hry*");
  discussion("Kábel", "Siete");
  SortedTableFolders folders(*sorted);
  EXPECT_EQ(folders.count(W("tlačiarne")), 2);
  EXPECT_EQ(folders.count(W("Hry")), 1);  // a star is part of the name
  EXPECT_EQ(folders.count(W("Hry*")), 1);
  EXPECT_EQ(folders.count(W("Hardvér")), 0);

  // The list shows the folder Hry by date, on its discussion.
  SetExactFilterText(*sorted, FolderCondition(W("Hry")));
  sorted->setFiltered(true);
  sorted->setIndexName("DATUM");
  ASSERT_EQ(sorted->recNo(), chess);
  int resets = 0;
  sorted->addObserver([&](CursorChange, int) { ++resets; });

  folders.move(W("Tlačiarne"), W("Hry"));
  EXPECT_EQ(resets, 1);  // one redraw for the whole move
  EXPECT_EQ(sorted->filterText(), FolderCondition(W("Hry")));
  EXPECT_EQ(sorted->indexName(), "DATUM");
  EXPECT_EQ(sorted->recordCount(), 3);  // the moved ones are in the folder now
  EXPECT_EQ(sorted->recNo(), chess);
  folders.move(W("siete"), W("SIETE"));  // the same folder: nothing to do

  reopen();
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Hry", "Hry", "Hry", "Hry*", "Siete"}));
}

}  // namespace
}  // namespace tarabuk::test
