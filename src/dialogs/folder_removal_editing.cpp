#include "dialogs/folder_removal_editing.h"

#include <functional>
#include <stdexcept>

#include "discussions/folder_discussions.h"
#include "settings/folder_names.h"
#include "settings/folder_tree.h"
#include "settings/settings_model.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {

namespace {

bool InBranch(const FolderNode* n, const FolderNode& branch) {
  for (; n != nullptr; n = n->parent())
    if (n == &branch) return true;
  return false;
}

bool KeptOutside(const FolderTree& tree, const FolderNode& branch, const std::string& name) {
  bool kept = false;
  tree.forEach([&](const FolderNode& n) {
    kept = kept || (!InBranch(&n, branch) && SameStoredFolder(n.text(), name));
  });
  return kept;
}

std::string Quoted(const std::string& text) { return W("„") + text + W("“"); }

// "1 diskusiu", "3 diskusie", "293 diskusií".
std::string DiscussionsText(int n) {
  const char* noun = n == 1 ? "diskusiu" : n >= 2 && n <= 4 ? "diskusie" : "diskusií";
  return IntToText(n) + " " + W(noun);
}

}  // namespace

std::optional<std::string> RemovalTarget(const FolderTree& tree, const FolderNode& node) {
  if (node.parent() != nullptr) return node.parent()->text();
  const auto& roots = tree.roots();
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (roots[i].get() != &node) continue;
    if (i > 0) return roots[i - 1]->text();
    if (roots.size() > 1) return roots[1]->text();
  }
  return std::nullopt;
}

std::string FolderRemovalQuestion(const FolderRemoval& r) {
  if (r.discussions == 0 && r.rules.empty()) return W("Odstrániť položku diskusií?");
  std::string text = W("Odstrániť položku diskusií ") + Quoted(r.folder) + "?\r";
  if (r.discussions > 0) {
    const bool one = r.discussions == 1;
    text += "\r" + W(r.branch ? "Položka a jej podpoložky obsahujú " : "Položka obsahuje ") +
            DiscussionsText(r.discussions) + ". ";
    if (r.target)
      text += W(one ? "Presunie sa do položky " : "Presunú sa do položky ") + Quoted(*r.target) + ".";
    else
      text += W(one ? "Potom ju nájdete už len v položke „Diskusie“ a pri hľadaní."
                    : "Potom ich nájdete už len v položke „Diskusie“ a pri hľadaní.");
  }
  for (const auto& rule : r.rules)
    text += "\r" + W("Pravidlo ") + Quoted(rule.name) + W(", ktoré zaraďuje otázky do položky ") +
            Quoted(rule.folder) + W(", sa vypne.");
  return text;
}

FolderRemoval FolderRemovals::plan(const FolderTree& tree, const FolderNode& node,
                                   const std::vector<SortingRule>& rules,
                                   const std::vector<std::string>& ruleFolders) const {
  FolderRemoval r;
  r.folder = node.text();
  r.branch = !node.children().empty();
  std::function<void(const FolderNode&)> collect = [&](const FolderNode& n) {
    bool listed = KeptOutside(tree, node, n.text());
    for (const auto& name : r.leaving) listed = listed || SameStoredFolder(name, n.text());
    if (!listed) r.leaving.push_back(n.text());
    for (const auto& child : n.children()) collect(*child);
  };
  collect(node);
  r.target = RemovalTarget(tree, node);
  for (const auto& name : r.leaving) r.discussions += held(name, tree);
  for (std::size_t i = 0; i < rules.size() && i < ruleFolders.size(); ++i) {
    if (!rules[i].enabled || ruleFolders[i].empty()) continue;
    for (const auto& name : r.leaving)
      if (SameStoredFolder(name, ruleFolders[i])) {
        r.rules.push_back({i, rules[i].name, ruleFolders[i]});
        break;
      }
  }
  return r;
}

void FolderRemovals::note(const FolderRemoval& removal) {
  if (!removal.target) return;
  for (const auto& name : removal.leaving) moves_.push_back({name, *removal.target});
}

std::vector<FolderRemovals::Move> FolderRemovals::due(const FolderTree& tree) const {
  std::vector<Move> out;
  for (const auto& m : moves_)
    if (!TreeKeepsFolder(tree, m.from)) out.push_back(m);
  return out;
}

int FolderRemovals::held(const std::string& folder, const FolderTree& tree) const {
  if (discussions_ == nullptr) return 0;
  std::vector<std::pair<std::string, int>> counts;
  const auto slot = [&](const std::string& name) -> std::size_t {
    for (std::size_t i = 0; i < counts.size(); ++i)
      if (SameStoredFolder(counts[i].first, name)) return i;
    counts.emplace_back(name, discussions_->count(name));
    return counts.size() - 1;
  };
  for (const auto& m : due(tree)) {
    const std::size_t from = slot(m.from);
    const std::size_t to = slot(m.to);
    if (from == to) continue;
    counts[to].second += counts[from].second;
    counts[from].second = 0;
  }
  return counts[slot(folder)].second;
}

void FolderRemovals::save(SettingsModel& model) {
  const std::vector<Move> moves = due(model.tree);
  moves_.clear();
  bool anyDiscussion = false;
  if (discussions_ != nullptr)
    for (const auto& m : moves) anyDiscussion = anyDiscussion || discussions_->count(m.from) > 0;
  if (!anyDiscussion) {
    model.save();
    return;
  }
  // While the discussions move, every one of them is under a folder of the
  // tree file: the removed ones stay in it until the last has moved.
  FolderTree interim = model.tree;
  for (const auto& m : moves)
    if (!TreeKeepsFolder(interim, m.from)) interim.addRoot(m.from);
  const Move* failed = nullptr;
  std::string reason;
  try {
    interim.saveToFile(TreeFilePath(model.treeFolder()));
    for (const auto& m : moves) {
      failed = &m;
      discussions_->move(m.from, m.to);
    }
    failed = nullptr;
  } catch (const std::exception& e) {
    if (failed == nullptr) failed = &moves.front();
    reason = e.what();
    model.tree = std::move(interim);
  }
  model.save();
  if (failed != nullptr)
    throw std::runtime_error(W("Diskusie odstránenej položky ") + Quoted(failed->from) +
                             W(" sa nepodarilo presunúť do položky ") + Quoted(failed->to) + ": " + reason +
                             W("\rOdstránené položky preto zostávajú v strome, na jeho konci."));
}

}  // namespace tarabuk
