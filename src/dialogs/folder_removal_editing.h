#pragma once
// Removing a folder from the tree keeps its discussions in sight: they move
// to the folder that takes its place, and the rules that file questions
// into it are turned off, both said in the question before the removal.
//
// The moves wait until the dialog stores the tree, so that the tables and
// the tree file change together. They are carried out in an order that a
// kill at any point cannot turn into hidden discussions: first the tree
// file is written with the removed folders still in it (as last roots),
// then the discussions move, then the tree file is written as the user left
// it.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarabuk {

class FolderDiscussions;
class FolderNode;
class FolderTree;
class SettingsModel;
struct SortingRule;

// Where the discussions of a removed node go: its parent; for a root, the
// root before it, else the one after it; none when it is the only root.
std::optional<std::string> RemovalTarget(const FolderTree& tree, const FolderNode& node);

struct FolderRemoval {
  std::string folder;   // the node's text
  bool branch = false;  // it has sub-folders, which go with it
  // The names of the branch that no node outside it keeps, each once: the
  // folders whose discussions would drop out of the tree.
  std::vector<std::string> leaving;
  std::optional<std::string> target;
  int discussions = 0;  // held by the leaving folders
  struct Rule {
    std::size_t index;  // in the rule list
    std::string name, folder;
  };
  // The enabled rules that file into a leaving folder.
  std::vector<Rule> rules;
};

// "Odstrániť položku diskusií?", and what becomes of the discussions and
// the rules when there is anything to say.
std::string FolderRemovalQuestion(const FolderRemoval& removal);

class FolderRemovals {
 public:
  // Without discussions (no tables), folders hold none and nothing moves.
  void setDiscussions(FolderDiscussions* discussions) { discussions_ = discussions; }

  // What removing node from tree would do. ruleFolders[i] is the target
  // folder of rules[i].
  FolderRemoval plan(const FolderTree& tree, const FolderNode& node, const std::vector<SortingRule>& rules,
                     const std::vector<std::string>& ruleFolders) const;
  // The removal was made: its discussions move when the tree is stored.
  void note(const FolderRemoval& removal);
  // The tree was loaded again: the removals are undone with it.
  void forget() { moves_.clear(); }

  // Stores the model with its tree, carrying out the moves of the folders
  // still absent from it (see the top of this file). When a move fails, the
  // removed folders stay in the stored tree as last roots, and the error
  // says so.
  void save(SettingsModel& model);

 private:
  struct Move {
    std::string from, to;
  };
  // The noted moves of folders that tree does not hold again, in order.
  std::vector<Move> due(const FolderTree& tree) const;
  // The discussions folder holds once the due moves are done.
  int held(const std::string& folder, const FolderTree& tree) const;

  FolderDiscussions* discussions_ = nullptr;
  std::vector<Move> moves_;
};

}  // namespace tarabuk
