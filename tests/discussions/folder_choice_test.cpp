// The folders the choose-folder dialog offers and the one it starts on.
#include "discussions/folder_choice.h"

#include <gtest/gtest.h>

#include "settings/folder_tree.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

using List = std::vector<std::string>;

List utf8(const List& cp1250) {
  List out;
  for (const auto& s : cp1250) out.push_back(cp1250ToUtf8(s));
  return out;
}

TEST(FolderChoices, EveryNodeOnceInAlphabeticalOrder) {
  FolderTree tree;
  tree.loadText(W("Siete\r\n\tLinux\r\n\t\tTlačiarne\r\nPočítače\r\n\tLinux\r\n\tlinux\r\nhardvér\r\nLinux\r\n"));
  // The same name under two parents once; a name in other letters is another
  // folder.
  EXPECT_EQ(utf8(FolderChoices(tree)), (List{"hardvér", "Linux", "linux", "Počítače", "Siete", "Tlačiarne"}));
  EXPECT_TRUE(FolderChoices(FolderTree()).empty());
}

TEST(PreselectedFolder, Cases) {
  const List choices = {"Hardvér", "LINUX", "Linux", "Programovanie v jazyku C", "Účtovníctvo",
                        "xxxxxxxxxxxxxxxxxxx y"};
  struct Case {
    const char* name;
    std::optional<std::string> folder;
    int width;
    int expected;
  } cases[] = {
      {"letter case ignored, Slovak capitals too", "účtovníctvo", 20, 4},
      {"the equal letters preferred", "Linux", 20, 2},
      {"otherwise the first that fits", "linux", 20, 1},
      {"a name cut to the field", "Programovanie v jazy", 20, 3},
      {"cut where a blank pads the field", "xxxxxxxxxxxxxxxxxxx", 20, 5},
      {"the whole name is not what the field holds", "Programovanie v jazyku C", 20, -1},
      {"no folder of that name", "Siete", 20, -1},
      {"a discussion without a folder", "", 20, -1},
      {"no current discussion", std::nullopt, 20, -1},
  };
  List cp;
  for (const auto& c : choices) cp.push_back(W(c));
  for (const Case& c : cases) {
    const std::optional<std::string> folder = c.folder ? std::optional(W(*c.folder)) : std::nullopt;
    EXPECT_EQ(PreselectedFolder(cp, folder, c.width), c.expected) << c.name;
  }
  EXPECT_EQ(PreselectedFolder({W("Hardvér"), ""}, std::string(), 20), 1) << "an empty folder name in the tree";
}

}  // namespace
}  // namespace tarabuk
