#pragma once
// The discussion-folder tree: ordered root nodes, each with ordered
// children to any depth; a node is only its text (a folder name, Windows-1250)
// and names may repeat anywhere.
//
// The tree file "TreeView.trv" holds one line per node in pre-order: as many
// TABs as the node's depth, the text, CR LF. An empty tree is a file of 0
// bytes. Loading reads a leading TAB or blank as one level each.
//
// Loading takes every file. A line more than one level deeper than the line
// before (a file written by hand, or indented two blanks a level) becomes a
// child of that line, and each line goes under the nearest line above it
// that is less deep: every name stays, and branches keep the shape their
// indents give them. For a file with such lines, or with text after a NUL
// byte (which ends the text), loading returns what it found as
// TreeFileDamage; such a file is kept as a copy before it is replaced
// (damaged_tree_file.h).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

// A tree file that cannot be read or written.
class FolderTreeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What loading found in a tree file that it could not take as written.
// Lines count from 1.
struct TreeFileDamage {
  // The first line more than one level deeper than the line before, its
  // node's text, and how many such lines the file has.
  int firstTooDeepLine = 0;  // 0: none
  std::string firstTooDeepText;
  int tooDeepLines = 0;
  // The line of a NUL byte that had more text after it, which was not read.
  int textCutAtLine = 0;  // 0: none

  bool any() const { return firstTooDeepLine != 0 || textCutAtLine != 0; }
};

class FolderNode {
 public:
  explicit FolderNode(std::string text) : text_(std::move(text)) {}
  FolderNode(const FolderNode&) = delete;
  FolderNode& operator=(const FolderNode&) = delete;

  const std::string& text() const { return text_; }
  // nullptr for a root node.
  FolderNode* parent() const { return parent_; }
  const std::vector<std::unique_ptr<FolderNode>>& children() const { return children_; }
  // 0 for a root node.
  int depth() const;

 private:
  friend class FolderTree;
  std::string text_;
  FolderNode* parent_ = nullptr;
  std::vector<std::unique_ptr<FolderNode>> children_;
};

class FolderTree {
 public:
  FolderTree() = default;
  FolderTree(const FolderTree& other);
  FolderTree& operator=(const FolderTree& other);
  FolderTree(FolderTree&&) noexcept = default;
  FolderTree& operator=(FolderTree&&) noexcept = default;

  const std::vector<std::unique_ptr<FolderNode>>& roots() const { return roots_; }
  bool empty() const { return roots_.empty(); }
  void clear() { roots_.clear(); }

  // Adding a folder. Leading blanks and TABs of a name are dropped: the tree
  // file would read them as levels, moving the node or making the file
  // unloadable. Nodes keep their addresses until they are removed.
  FolderNode& addRoot(std::string_view text);
  FolderNode& addChild(FolderNode& parent, std::string_view text);
  // As the last sibling of selected, under the same parent; as the last root
  // when nothing is selected.
  FolderNode& addSibling(FolderNode* selected, std::string_view text);
  // At position index of the roots or of parent's children (at most their
  // count). Texts are taken as they are.
  FolderNode& insertRoot(std::size_t index, std::string text);
  FolderNode& insertChild(FolderNode& parent, std::size_t index, std::string text);
  // Removes node with everything below it; node must belong to this tree.
  void remove(FolderNode& node);

  // Every node in pre-order: a node, then its children, then its next sibling.
  void forEach(const std::function<void(const FolderNode&)>& visit) const;
  // The texts in pre-order, repeats included.
  std::vector<std::string> names() const;

  // The tree file's contents for this tree.
  std::string toText() const;
  // Replaces every node by those of the text (see the top of this file).
  TreeFileDamage loadText(std::string_view text);

  // Throws FolderTreeError when the file cannot be read; the tree is emptied
  // only once the file has been read.
  TreeFileDamage loadFromFile(const std::filesystem::path& file);
  // Creates or replaces the file; a failed write leaves the old file whole.
  // An old file that loading could not take whole is first kept as a copy;
  // when no copy can be made, the file is not replaced. Throws
  // FolderTreeError.
  void saveToFile(const std::filesystem::path& file) const;

  friend bool operator==(const FolderTree& a, const FolderTree& b);

 private:
  std::vector<std::unique_ptr<FolderNode>>& siblingsOf(FolderNode* parent);
  std::vector<std::unique_ptr<FolderNode>> roots_;
};

// "TreeView.trv" in folder. Where that exact name is missing but the folder
// holds it spelt in other letter case (a file copied from Windows), that
// file is the tree file.
std::filesystem::path TreeFilePath(const std::filesystem::path& folder);

// Loads the tree file of folder into tree when it exists and returns true;
// leaves tree as it is and returns false when it does not.
bool LoadTreeFileIfExists(FolderTree& tree, const std::filesystem::path& folder);

// The texts of the main window's fixed nodes: the node of all discussions,
// and the view nodes under it in the order shown.
std::string AllDiscussionsNodeText();              // "Diskusie"
const std::vector<std::string>& FixedViewNodeTexts();  // "Dnešný deň" ... "Moje"

// The main window's tree: "Diskusie" with its five fixed children as the
// first root, then a copy of the user's folders. The fixed nodes exist only
// here, never in the user's tree or its file.
FolderTree MainWindowTree(const FolderTree& userFolders);

// Rebuilding the main window's tree: the main window's copy of the user's
// folders is loaded from the tree file of folder when it exists (else it
// keeps what it has), and the main window's tree is built from it.
FolderTree RebuildMainWindowTree(FolderTree& userFolders, const std::filesystem::path& folder);

}  // namespace tarabuk
