#include "settings/folder_names.h"

#include <gtest/gtest.h>

#include "settings/folder_tree.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

TEST(FolderNamesTest, NamesSelectTheSameDiscussionsByTheirFirstTwentyBytes) {
  // Nineteen Slovak letters, one byte each as the table stores them.
  const std::string letters = "ČšťžýáíéúäňôŕĺďľčšŤ";
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"Hardvér - tlačiarne laserové", "Hardvér - tlačiarne atramentové", true},  // 20: "Hardvér - tlačiarne "
      {"Hardvér - tlačiareň", "Hardvér - tlačiarne", false},
      {"Čítačky", "čítačky", true},  // the view ignores letter case
      {"Hry", "Hry  ", true},        // and the blanks that pad the field
      {"Hry*", "Hry", false},        // a star is a letter of the name
      {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SameStoredFolder(W(c.a), W(c.b)), c.same) << c.a << " / " << c.b;
  // Counted in bytes of Windows-1250, not of UTF-8.
  EXPECT_TRUE(SameStoredFolder(W(letters + "xA"), W(letters + "xB")));
  EXPECT_FALSE(SameStoredFolder(W(letters + "A"), W(letters + "B")));
  EXPECT_EQ(StoredFolderName(W("Hardvér - tlačiarne laserové")), W("Hardvér - tlačiarne"));
}

TEST(FolderNamesTest, AClashIsAnotherNameForTheSameDiscussions) {
  FolderTree tree;
  FolderNode& hardware = tree.addRoot(W("Hardvér"));
  tree.addChild(hardware, W("Hardvér - tlačiarne laserové"));
  tree.addRoot(W("Siete"));

  EXPECT_EQ(FolderNameClash(tree, W("Hardvér - tlačiarne atramentové")), hardware.children()[0].get());
  EXPECT_EQ(FolderNameClash(tree, W("SIETE")), tree.roots()[1].get());
  // The very name again is the same folder in another place.
  EXPECT_EQ(FolderNameClash(tree, W("Hardvér")), nullptr);
  EXPECT_EQ(FolderNameClash(tree, W("Software")), nullptr);

  EXPECT_TRUE(TreeKeepsFolder(tree, W("siete ")));
  EXPECT_FALSE(TreeKeepsFolder(tree, W("Software")));
}

}  // namespace
}  // namespace tarabuk
