// The folder tree file on any bytes: the tree read is written as a text that
// reads back as the same tree and the same text, also through the file.
#include <string>

#include "fuzz_target.h"
#include "settings/folder_tree.h"

using namespace tarabuk;

FUZZ_TARGET(tree_file) {
  FolderTree tree;
  try {
    tree.loadText(input);
  } catch (const FolderTreeError&) {
    // The nodes before the line that is too deep stay.
  }
  const std::string text = tree.toText();
  FolderTree again;
  again.loadText(text);
  FUZZ_CHECK(again == tree);
  FUZZ_CHECK(again.toText() == text);

  const std::string path = fuzz::ScratchFolder() + "/TreeView.trv";
  tree.saveToFile(path);
  FolderTree fromFile;
  fromFile.loadFromFile(path);
  FUZZ_CHECK(fromFile == tree);
}
