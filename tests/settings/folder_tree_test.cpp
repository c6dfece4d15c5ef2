#include "settings/folder_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using List = std::vector<std::string>;

// The tree in pre-order, one "depth dots + text" per node, UTF-8.
List Shape(const FolderTree& tree) {
  List out;
  tree.forEach([&](const FolderNode& node) {
    out.push_back(std::string(static_cast<std::size_t>(node.depth()), '.') + cp1250ToUtf8(node.text()));
  });
  return out;
}

TEST(FolderTree, LoadingLevels) {
  struct Case {
    const char* name;
    std::string file;
    List shape;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF", "A\r\n\tB\r\nC\r\n", {"A", ".B", "C"}},
      {"LF, CR and no final line end", "A\n\tB\rC", {"A", ".B", "C"}},
      {"an empty line is an empty root", "A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"a lone line end is one empty node", "\r\n", {""}},
      {"a blank counts as a level", "A\r\n B\r\n", {"A", ".B"}},
      {"blanks and TABs mixed", "A\r\n\tB\r\n \tC\r\n", {"A", ".B", "..C"}},
      {"the first line is a root at any level", "\t\tA\r\n\tB\r\n", {"A", ".B"}},
      {"up several levels", "A\r\n\tB\r\n\t\tC\r\n\t\t\tD\r\n\tE\r\nF\r\n",
       {"A", ".B", "..C", "...D", ".E", "F"}},
      {"repeated names", "X\r\n\tX\r\nX\r\n", {"X", ".X", "X"}},
      {"NUL padding ends the text", std::string("A\r\n\tB\r\n\0\0\0", 10), {"A", ".B"}},
      {"Windows-1250 text and inner blanks", W("Čítanie kníh \r\n\tŽáner\r\n"),
       {"Čítanie kníh ", ".Žáner"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FolderTree tree;
    tree.addRoot("old");
    EXPECT_FALSE(tree.loadText(c.file).any());
    EXPECT_EQ(Shape(tree), c.shape);
  }
}

// A line too deep goes under the line before it, and the lines after it
// under the nearest line above them that is less deep: every name stays, and
// a file indented with two blanks a level keeps its shape.
TEST(FolderTree, ADamagedFileGivesEveryNameAndTellsTheFirstDamagedLine) {
  struct Case {
    const char* name;
    std::string file;
    List shape;
    int tooDeepLine;
    std::string tooDeepText;
    int tooDeepLines;
    int cutAtLine;
  } cases[] = {
      {"two blanks after a root", "A\r\n  B\r\nC\r\n", {"A", ".B", "C"}, 2, "B", 1, 0},
      {"a branch too deep in the middle",
       "A\r\n\tB\r\n\t\t\t\tC\r\n\t\t\t\t\tD\r\n\t\t\t\tE\r\n\tF\r\nG\r\n",
       {"A", ".B", "..C", "...D", "..E", ".F", "G"}, 3, "C", 1, 0},
      {"less deep than the line too deep, deeper than its parent", "A\r\n\t\t\tB\r\n\t\tC\r\n\tD\r\n",
       {"A", ".B", ".C", ".D"}, 2, "B", 1, 0},
      {"two blanks a level", "A\r\n  B\r\n    C\r\n  D\r\nE\r\n", {"A", ".B", "..C", ".D", "E"}, 2, "B", 2, 0},
      {"the last line, without a line end", "A\r\n\tB\r\n\t\t\tC", {"A", ".B", "..C"}, 3, "C", 1, 0},
      {"the first line indented counts as level 0", "\t\tA\r\n\t\tB\r\n", {"A", ".B"}, 2, "B", 1, 0},
      {"text after a NUL", std::string("A\r\nB\0C\r\nD\r\n", 11), {"A", "B"}, 0, "", 0, 2},
      {"a NUL after a lone CR", std::string("A\r\n\rB\0x", 9), {"A", "", "B"}, 0, "", 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FolderTree tree;
    const TreeFileDamage damage = tree.loadText(c.file);
    EXPECT_TRUE(damage.any());
    EXPECT_EQ(Shape(tree), c.shape);
    EXPECT_EQ(damage.firstTooDeepLine, c.tooDeepLine);
    EXPECT_EQ(damage.firstTooDeepText, c.tooDeepText);
    EXPECT_EQ(damage.tooDeepLines, c.tooDeepLines);
    EXPECT_EQ(damage.textCutAtLine, c.cutAtLine);
  }
}

TEST(FolderTree, SavesInPreOrderWithTabsAndCrLf) {
  TempDir dir;
  FolderTree tree;
  FolderNode& a = tree.addRoot("A");
  FolderNode& b = tree.addChild(a, "B");
  tree.addChild(b, W("Č"));
  tree.addRoot("C");
  tree.saveToFile(dir / "TreeView.trv");
  // The bytes are compared before the file is loaded again, because a round trip alone would miss
  // a mistake that saving and loading have in common.
  EXPECT_EQ(ReadFileBytes(dir / "TreeView.trv"), W("A\r\n\tB\r\n\t\tČ\r\nC\r\n"));

  FolderTree back;
  back.loadFromFile(dir / "TreeView.trv");
  EXPECT_TRUE(back == tree);
  EXPECT_EQ(back.names(), (List{"A", "B", W("Č"), "C"}));

  // The empty tree replaces the file with one of 0 bytes.
  FolderTree().saveToFile(dir / "TreeView.trv");
  EXPECT_TRUE(fs::exists(dir / "TreeView.trv"));
  EXPECT_EQ(fs::file_size(dir / "TreeView.trv"), 0u);
  // One entry in the folder means that saving twice left no helper file beside the tree file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FolderTree, ASaveOverADamagedFileKeepsItAsACopyFirstAndNeverReplacesACopy) {
  TempDir dir;
  const fs::path file = dir / "TreeView.trv";
  const std::string damaged = "A\r\n\t\tB\r\nC\r\n";
  WriteFileBytes(file, damaged);
  FolderTree tree;
  tree.loadFromFile(file);
  FolderTree shown;
  const List mainWindow = Shape(RebuildMainWindowTree(shown, dir.path()));
  EXPECT_EQ(List(mainWindow.end() - 3, mainWindow.end()), (List{"A", ".B", "C"}));

  tree.saveToFile(file);
  EXPECT_EQ(ReadFileBytes(file), "A\r\n\tB\r\nC\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "TreeView.trv.poskodeny"), damaged);
  tree.saveToFile(file);  // the file is whole now
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

  // Another damaged file later gets the next name; something of a copy's
  // name that is no file is passed over; the same bytes again make no copy.
  const std::string other = std::string("X\0Y", 3);
  fs::create_directory(dir / "TreeView.trv.poskodeny-2");
  WriteFileBytes(file, other);
  tree.saveToFile(file);
  EXPECT_EQ(ReadFileBytes(dir / "TreeView.trv.poskodeny"), damaged);
  EXPECT_EQ(ReadFileBytes(dir / "TreeView.trv.poskodeny-3"), other);
  WriteFileBytes(file, damaged);
  tree.saveToFile(file);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);

  // Without room for the copy the file stays as it was, and no half copy.
  const std::string third(200, '\t');
  WriteFileBytes(file, "A\r\n" + third + "B\r\n");
  {
    test::FileSizeLimit full(100);
    try {
      tree.saveToFile(file);
      ADD_FAILURE() << "saved without a copy";
    } catch (const FolderTreeError& e) {
      EXPECT_NE(cp1250ToUtf8(e.what()).find("sa nepodarilo uložiť ako kópiu „" + (dir / "TreeView.trv.poskodeny-4").string()),
                std::string::npos)
          << cp1250ToUtf8(e.what());
    }
  }
  EXPECT_EQ(ReadFileBytes(file), "A\r\n" + third + "B\r\n");
  EXPECT_FALSE(fs::exists(dir / "TreeView.trv.poskodeny-4"));
}

TEST(FolderTree, FileErrors) {
  TempDir dir;
  // A folder under the file's name makes reading and writing fail whatever the user's rights are.
  fs::create_directory(dir / "TreeView.trv");
  FolderTree tree;
  tree.addRoot("A");
  EXPECT_THROW(tree.saveToFile(dir / "TreeView.trv"), FolderTreeError);
  EXPECT_THROW(tree.saveToFile(dir / "missing" / "TreeView.trv"), FolderTreeError);
  EXPECT_THROW(tree.loadFromFile(dir / "TreeView.trv"), FolderTreeError);
  EXPECT_EQ(tree.names(), List{"A"});  // nothing read, nothing removed
  // The error box shows the reason in the program's language.
  try {
    tree.loadFromFile(dir / "missing" / "TreeView.trv");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const FolderTreeError& e) {
    EXPECT_NE(cp1250ToUtf8(e.what()).find("TreeView.trv“ sa nedá otvoriť: súbor alebo priečinok neexistuje"),
              std::string::npos)
        << cp1250ToUtf8(e.what());
  }
}

TEST(FolderTree, AddingAndRemoving) {
  FolderTree tree;
  FolderNode& a = tree.addSibling(nullptr, "A");  // nothing selected: a root
  FolderNode& b = tree.addChild(a, "B");
  tree.addChild(b, "B1");
  tree.addSibling(&b, "C");  // after the last child of A
  tree.addSibling(nullptr, "D");
  EXPECT_EQ(Shape(tree), (List{"A", ".B", "..B1", ".C", "D"}));
  // Both references are used after later additions, a even after the new root D, so adding nodes
  // must not move the existing ones in memory.
  EXPECT_EQ(b.parent(), &a);
  EXPECT_EQ(a.parent(), nullptr);

  // The tree owns its nodes, so b must not be used after this call.
  tree.remove(b);  // with its branch
  EXPECT_EQ(Shape(tree), (List{"A", ".C", "D"}));
}

// Leading marks in a name would be read back as levels. Saved unchanged, "\t  B " below A would
// start with its own TAB plus three more marks, level 4 after a root, and the load would stop
// there. Trailing blanks do no harm and stay.
TEST(FolderTree, NamesLoseLeadingBlanksAndTabsSoTheFileLoadsAgain) {
  TempDir dir;
  FolderTree tree;
  FolderNode& a = tree.addRoot(" A");
  tree.addChild(a, "\t  B ");
  tree.addRoot("  C");
  EXPECT_EQ(Shape(tree), (List{"A", ".B ", "C"}));
  tree.saveToFile(dir / "TreeView.trv");
  FolderTree back;
  back.loadFromFile(dir / "TreeView.trv");
  EXPECT_TRUE(back == tree);
}

TEST(FolderTree, CopiesAreDeep) {
  FolderTree tree;
  FolderNode& a = tree.addRoot("A");
  tree.addChild(a, "B");
  FolderTree copy = tree;
  EXPECT_TRUE(copy == tree);
  const FolderNode& copiedB = *copy.roots()[0]->children()[0];
  // The parent link has to lead into the copy; a link taken over from the source would point into
  // the other tree.
  EXPECT_EQ(copiedB.parent(), copy.roots()[0].get());
  copy.addChild(*copy.roots()[0], "X");
  EXPECT_EQ(Shape(tree), (List{"A", ".B"}));
  EXPECT_FALSE(copy == tree);
}

TEST(MainWindowTree, FixedNodesInFrontOfTheUsersFolders) {
  const List fixed = {"Diskusie", ".Dnešný deň", ".Najviac deň staré", ".Najviac 3 dni staré",
                      ".Najviac 7 dní staré", ".Moje"};
  TempDir dir;
  FolderTree user;

  // No tree file at the first start: the fixed nodes and nothing else.
  EXPECT_EQ(Shape(RebuildMainWindowTree(user, dir.path())), fixed);

  FolderTree folders;
  folders.addChild(folders.addRoot("A"), "B");
  folders.addRoot("C");
  folders.saveToFile(dir / "TreeView.trv");
  List expected = fixed;
  expected.insert(expected.end(), {"A", ".B", "C"});
  EXPECT_EQ(Shape(RebuildMainWindowTree(user, dir.path())), expected);
  EXPECT_TRUE(user == folders);  // the fixed nodes never join the user's tree

  // Without the file the main window keeps its folders, fixed nodes once.
  fs::remove(dir / "TreeView.trv");
  // The folders now come from user, which the call before filled from the file.
  EXPECT_EQ(Shape(RebuildMainWindowTree(user, dir.path())), expected);
}

TEST(MainWindowTree, TreeFileSpeltInOtherLetterCase) {
  TempDir dir;
  WriteFileBytes(dir / "treeview.TRV", "A\r\n");
  // The name is matched without regard to letter case, and the spelling found on disk is returned.
  // With no match the path gets the standard spelling, as the empty folder below shows.
  EXPECT_EQ(TreeFilePath(dir.path()), dir / "treeview.TRV");
  FolderTree user;
  EXPECT_TRUE(LoadTreeFileIfExists(user, dir.path()));
  EXPECT_EQ(user.names(), List{"A"});

  TempDir empty;
  EXPECT_EQ(TreeFilePath(empty.path()), empty / "TreeView.trv");
  EXPECT_FALSE(LoadTreeFileIfExists(user, empty.path()));
  // A result of false leaves the tree as it was.
  EXPECT_EQ(user.names(), List{"A"});
}

}  // namespace
}  // namespace tarabuk
