// The folder tree file on any bytes: every file loads, and the tree read is
// written as a whole file that reads back as the same tree and the same
// text, also through the file.
#include <string>

#include "fuzz_target.h"
#include "settings/folder_tree.h"

using namespace tarabuk;

FUZZ_TARGET(tree_file) {
  FolderTree tree;
  tree.loadText(input);
  const std::string text = tree.toText();
  FolderTree again;
  FUZZ_CHECK(!again.loadText(text).any());
  FUZZ_CHECK(again == tree);
  FUZZ_CHECK(again.toText() == text);

  const std::string path = fuzz::ScratchFolder() + "/TreeView.trv";
  tree.saveToFile(path);
  FolderTree fromFile;
  FUZZ_CHECK(!fromFile.loadFromFile(path).any());
  FUZZ_CHECK(fromFile == tree);
}
