#include "settings/folder_tree.h"

#include "platform/file_path.h"
#include "settings/damaged_tree_file.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <optional>
#include <system_error>

#include "util/file_replace.h"
#include "util/cp1250.h"
#include "util/system_error_text.h"
#include "util/text.h"
#include "util/path_text.h"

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


// The line, counted from 1, that holds the byte at offset; CR LF, a lone CR
// and a lone LF each end a line.
int LineNumberAt(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < offset && text[i + 1] == '\n'))) ++line;
  }
  return line;
}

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

TreeFileDamage FolderTree::loadText(std::string_view text) {
  clear();
  TreeFileDamage damage;
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    // A file padded with NUL bytes (as some file systems leave one after a
    // crash) loses nothing; names after a NUL would be lost at the next save.
    if (text.find_first_not_of(std::string_view("\0\r\n", 3), nul) != std::string_view::npos)
      damage.textCutAtLine = LineNumberAt(text, nul);
    text = text.substr(0, nul);
  }
  // The line before and the lines it lies under, each with its level in the
  // file: the lines that may still get children. A line goes under the last
  // of them that is less deep; in a file without too deep lines their levels
  // are 0, 1, 2, ..., so that is the line of its level less one.
  struct OpenLine {
    int level;
    FolderNode* node;
  };
  std::vector<OpenLine> open;
  int lineNumber = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t stop = text.find_first_of("\r\n", i);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view line = text.substr(i, stop - i);
    i = stop;
    if (i < text.size()) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    ++lineNumber;

    int level = 0;
    while (static_cast<std::size_t>(level) < line.size() && IsLevelChar(line[level])) ++level;
    std::string nodeText(line.substr(static_cast<std::size_t>(level)));

    if (open.empty()) {
      // The first line is a root, whatever its level.
      open.push_back({0, &insertRoot(roots_.size(), std::move(nodeText))});
      continue;
    }
    if (level > open.back().level + 1) {
      if (damage.firstTooDeepLine == 0) {
        damage.firstTooDeepLine = lineNumber;
        damage.firstTooDeepText = nodeText;
      }
      ++damage.tooDeepLines;
    }
    while (!open.empty() && open.back().level >= level) open.pop_back();
    FolderNode* parent = open.empty() ? nullptr : open.back().node;
    FolderNode& made = parent == nullptr ? insertRoot(roots_.size(), std::move(nodeText))
                                         : insertChild(*parent, parent->children_.size(), std::move(nodeText));
    open.push_back({level, &made});
  }
  return damage;
}

TreeFileDamage FolderTree::loadFromFile(const std::filesystem::path& file) {
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(file);
  } catch (const std::system_error& e) {
    throw FolderTreeError(W("Súbor „") + PathText(file) + W("“ sa nedá otvoriť: ") + SystemErrorText(e.code()));
  }
  if (!bytes)
    throw FolderTreeError(W("Súbor „") + PathText(file) + W("“ sa nedá otvoriť: ") + SystemErrorText(ENOENT));
  return loadText(*bytes);
}

void FolderTree::saveToFile(const std::filesystem::path& file) const {
  // What loading made of a damaged file may have the wrong shape: the file
  // as it was stays beside it. An old file that cannot be read is replaced as
  // before; no load could have taken anything from it either.
  std::optional<std::string> old;
  try {
    old = ReadWholeFile(file);
  } catch (const std::system_error&) {
  }
  if (old && FolderTree().loadText(*old).any()) {
    try {
      KeepDamagedTreeFile(file, *old);
    } catch (const FolderTreeError& e) {
      throw FolderTreeError(e.what() + W(" Strom priečinkov sa preto neuložil."));
    }
  }
  try {
    ReplaceFile(file, toText());
  } catch (const std::system_error& e) {
    throw FolderTreeError(W("Súbor „") + PathText(file) + W("“ sa nedá vytvoriť: ") + SystemErrorText(e.code()));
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
