/*
 * Keeps a forest of named nodes and converts it to and from text with one line per node, indented
 * by depth. Parents own their children, and each child points back to its parent; insertRoot and
 * insertChild make these links for adding, copying and parsing alike. A load reads the whole file
 * before loadText rebuilds the nodes, and a save passes toText to ReplaceFile. MainWindowTree puts
 * the fixed entries into a copy, so they don't enter the user's own tree.
 */
#include "settings/folder_tree.h"

#include "platform/file_path.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <optional>
#include <system_error>

#include "store/file_replace.h"
#include "util/cp1250.h"
#include "util/system_error_text.h"
#include "util/text.h"

namespace tarabuk {

namespace {

bool IsLevelChar(char c) { return c == '\t' || c == ' '; }

// Leading tabs and spaces must go because loadText would count them as depth; trailing ones stay.
std::string CleanName(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsLevelChar(text[i])) ++i;
  return std::string(text.substr(i));
}

// Order counts, and names are compared byte for byte, including letter case.
bool SameNodes(const std::vector<std::unique_ptr<FolderNode>>& a,
               const std::vector<std::unique_ptr<FolderNode>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i]->text() != b[i]->text() || !SameNodes(a[i]->children(), b[i]->children()))
      return false;
  }
  return true;
}

// Visits a parent before its children and siblings in order. toText depends on this, since
// loadText finds a node's parent among the lines before it.
void Walk(const std::vector<std::unique_ptr<FolderNode>>& nodes,
          const std::function<void(const FolderNode&)>& visit) {
  for (const auto& node : nodes) {
    visit(*node);
    Walk(node->children(), visit);
  }
}

std::string FileName(const std::filesystem::path& file) { return utf8ToCp1250(file.string()); }

}  // namespace

int FolderNode::depth() const {
  int d = 0;
  for (const FolderNode* p = parent_; p != nullptr; p = p->parent_) ++d;
  return d;
}

FolderTree::FolderTree(const FolderTree& other) { *this = other; }

FolderTree& FolderTree::operator=(const FolderTree& other) {
  if (this == &other) return *this;
  // Built apart first, so that the parent pointers point into the copy.
  FolderTree fresh;
  std::function<void(const std::vector<std::unique_ptr<FolderNode>>&, FolderNode*)> add =
      [&](const std::vector<std::unique_ptr<FolderNode>>& from, FolderNode* parent) {
        for (const auto& node : from) {
          FolderNode& made = parent == nullptr
                                 ? fresh.insertRoot(fresh.roots_.size(), node->text())
                                 : fresh.insertChild(*parent, parent->children_.size(), node->text());
          add(node->children(), &made);
        }
      };
  add(other.roots_, nullptr);
  // The old nodes are destroyed here, once the copy is complete. Moving the vector leaves the
  // nodes at their heap addresses, so the parent pointers stay valid.
  roots_ = std::move(fresh.roots_);
  return *this;
}

std::vector<std::unique_ptr<FolderNode>>& FolderTree::siblingsOf(FolderNode* parent) {
  return parent == nullptr ? roots_ : parent->children_;
}

// An index past the end appends. The text is stored as given, without the cleaning that addRoot
// does. The returned reference survives later insertions, because the vector holds pointers and
// moves only those.
FolderNode& FolderTree::insertRoot(std::size_t index, std::string text) {
  auto node = std::make_unique<FolderNode>(std::move(text));
  FolderNode& made = *node;
  roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(std::min(index, roots_.size())),
                std::move(node));
  return made;
}

FolderNode& FolderTree::insertChild(FolderNode& parent, std::size_t index, std::string text) {
  auto node = std::make_unique<FolderNode>(std::move(text));
  node->parent_ = &parent;
  FolderNode& made = *node;
  auto& kids = parent.children_;
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(std::min(index, kids.size())),
              std::move(node));
  return made;
}

FolderNode& FolderTree::addRoot(std::string_view text) {
  return insertRoot(roots_.size(), CleanName(text));
}

FolderNode& FolderTree::addChild(FolderNode& parent, std::string_view text) {
  return insertChild(parent, parent.children_.size(), CleanName(text));
}

// The new node goes to the end of the selected node's siblings, not right behind it. With nothing
// selected it becomes the last root.
FolderNode& FolderTree::addSibling(FolderNode* selected, std::string_view text) {
  FolderNode* parent = selected == nullptr ? nullptr : selected->parent_;
  return parent == nullptr ? addRoot(text) : addChild(*parent, text);
}

// Erasing the owning pointer destroys the node with its whole subtree, so references to any of
// them are dead afterwards.
void FolderTree::remove(FolderNode& node) {
  auto& siblings = siblingsOf(node.parent_);
  const auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& p) { return p.get() == &node; });
  if (it != siblings.end()) siblings.erase(it);
}

void FolderTree::forEach(const std::function<void(const FolderNode&)>& visit) const {
  Walk(roots_, visit);
}

std::vector<std::string> FolderTree::names() const {
  std::vector<std::string> out;
  forEach([&](const FolderNode& node) { out.push_back(node.text()); });
  return out;
}

std::string FolderTree::toText() const {
  std::string out;
  forEach([&](const FolderNode& node) {
    out.append(static_cast<std::size_t>(node.depth()), '\t');
    out += node.text();
    out += "\r\n";
  });
  return out;
}

// Replaces the tree with the nodes parsed from text, which ends at the first NUL. CR LF, a lone CR
// and a lone LF each end a line, and an empty line still makes a node with empty text. previous
// and previousDepth carry the last node made, from which the next line finds its parent.
void FolderTree::loadText(std::string_view text) {
  clear();
  text = text.substr(0, text.find('\0'));
  FolderNode* previous = nullptr;
  int previousDepth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", i);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view line = text.substr(i, stop - i);
    i = stop;
    if (i < text.size()) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;

    // A tab and a space each count as one level.
    int level = 0;
    while (static_cast<std::size_t>(level) < line.size() && IsLevelChar(line[level])) ++level;
    std::string nodeText(line.substr(static_cast<std::size_t>(level)));

    // The first line becomes a root whatever its indentation, so later levels are measured from
    // depth 0.
    if (previous == nullptr) {
      previous = &insertRoot(roots_.size(), std::move(nodeText));
      previousDepth = 0;
      continue;
    }
    // A line may go only one level deeper than the one before: after depth 1, level 2 is a child
    // and level 3 throws. The nodes made so far stay in the tree.
    if (level > previousDepth + 1) {
      throw FolderTreeError("Invalid level (" + IntToText(level) + ") for item \"" + nodeText +
                            "\"");
    }
    if (level == previousDepth + 1) {
      previous = &insertChild(*previous, previous->children_.size(), std::move(nodeText));
      previousDepth = level;
      continue;
    }
    // A sibling of the ancestor of previous (or previous itself) at this level.
    FolderNode* sibling = previous;
    // From depth 3 to level 1 this climbs twice, reaching the ancestor at depth 1, whose parent
    // takes the new node. At level 0 that parent is null and the node becomes a root.
    for (int d = previousDepth; d > level; --d) sibling = sibling->parent_;
    FolderNode* parent = sibling->parent_;
    previous = parent == nullptr ? &insertRoot(roots_.size(), std::move(nodeText))
                                 : &insertChild(*parent, parent->children_.size(), std::move(nodeText));
    previousDepth = level;
  }
}

void FolderTree::loadFromFile(const std::filesystem::path& file) {
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(file);
  } catch (const std::system_error& e) {
    throw FolderTreeError(W("Súbor „") + FileName(file) + W("“ sa nedá otvoriť: ") + SystemErrorText(e.code()));
  }
  // ReadWholeFile can also return no bytes without throwing; that is reported as a file not found.
  // The old tree is still intact at this point, as clearing starts in loadText.
  if (!bytes)
    throw FolderTreeError(W("Súbor „") + FileName(file) + W("“ sa nedá otvoriť: ") + SystemErrorText(ENOENT));
  loadText(*bytes);
}

void FolderTree::saveToFile(const std::filesystem::path& file) const {
  try {
    ReplaceFile(file, toText());
  } catch (const std::system_error& e) {
    throw FolderTreeError(W("Súbor „") + FileName(file) + W("“ sa nedá vytvoriť: ") + SystemErrorText(e.code()));
  }
}

bool operator==(const FolderTree& a, const FolderTree& b) { return SameNodes(a.roots_, b.roots_); }

std::filesystem::path TreeFilePath(const std::filesystem::path& folder) {
  return ResolveFile(folder, "TreeView.trv");
}

// False means the tree was left untouched, also when the existence check itself fails. A file that
// exists but can't be loaded throws FolderTreeError.
bool LoadTreeFileIfExists(FolderTree& tree, const std::filesystem::path& folder) {
  const std::filesystem::path file = TreeFilePath(folder);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  tree.loadFromFile(file);
  return true;
}

std::string AllDiscussionsNodeText() { return W("Diskusie"); }

const std::vector<std::string>& FixedViewNodeTexts() {
  static const std::vector<std::string> texts = {
      W("Dnešný deň"), W("Najviac deň staré"), W("Najviac 3 dni staré"),
      W("Najviac 7 dní staré"), W("Moje")};
  return texts;
}

FolderTree MainWindowTree(const FolderTree& userFolders) {
  FolderTree tree(userFolders);
  FolderNode& all = tree.insertRoot(0, AllDiscussionsNodeText());
  const auto& views = FixedViewNodeTexts();
  // Each insertion at index 0 pushes the earlier ones down, so going backwards leaves the entries
  // in their listed order.
  for (auto it = views.rbegin(); it != views.rend(); ++it) tree.insertChild(all, 0, *it);
  return tree;
}

// Updates userFolders itself from the file; without a file, the folders already in memory are
// used.
FolderTree RebuildMainWindowTree(FolderTree& userFolders, const std::filesystem::path& folder) {
  LoadTreeFileIfExists(userFolders, folder);
  return MainWindowTree(userFolders);
}

}  // namespace tarabuk
