#pragma once
// The sorting rules as the settings dialog and the rule editor change them.
// A rule's name and enabled flag live in the settings model and reach the
// file with its save; its details (subject keywords, body keywords, target
// folder) live only in the settings file under the rule's number and are
// written at once, and carried along whenever rules change places, so that
// the details under number n always belong to the n-th rule.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_model.h"

namespace tarabuk {

class IniContents;
class IniFile;
class UserMessages;

struct RuleDetails {
  std::vector<std::string> subjectKeywords;  // "Nadpis " + n
  std::vector<std::string> bodyKeywords;     // "Telo " + n
  std::string folder;                        // "TreeView " + n, empty for none
  friend bool operator==(const RuleDetails&, const RuleDetails&) = default;
};

// Keyword lists come back in alphabetical order (comma text); missing keys
// read as empty.
RuleDetails ReadRuleDetails(const IniFile& file, int n);
// Keyword lists in their order; the folder so that it reads back as it is.
void WriteRuleDetails(IniFile& file, int n, const RuleDetails& details);
// Exchanges the three detail keys of the rule numbers a and b (from 1); a
// key that does not exist is written as empty text.
void SwapRuleDetails(IniFile& file, int a, int b);
// The same on contents in memory, for several swaps in one write.
void SwapRuleDetails(IniContents& ini, int a, int b);

// "Nové pravidlo č. " + n.
std::string OfferedRuleName(int n);

// What the rule editor shows and gives back.
struct RuleDraft {
  std::string name;
  RuleDetails details;
};

class RuleListEditor {
 public:
  RuleListEditor(SettingsModel& model, UserMessages& messages);

  // The editor's content for a new rule: the offered name for the next
  // number, no keywords, no folder.
  RuleDraft newDraft() const;
  // The rule at index (from 0) as the list and the file hold it.
  RuleDraft draft(std::size_t index) const;

  // After OK on a new rule: a name that is blank gets the offered name; the
  // rule is appended enabled and its details are written at once.
  void addRule(const RuleDraft& draft);
  // After OK on the rule at index: a blank name takes the name stored for
  // its number at the last save; the enabled flag stays; the details are
  // written at once.
  void updateRule(std::size_t index, const RuleDraft& draft);
  // Asks "Odstrániť pravidlo?"; on Yes removes the rule and moves the
  // details of every following rule down one number. Returns whether it
  // removed the rule.
  bool deleteRule(std::size_t index);
  // One place down or up, details with it. The first cannot go up, the
  // last not down; false then.
  bool moveDown(std::size_t index);
  bool moveUp(std::size_t index);

 private:
  SettingsModel& model_;
  UserMessages& messages_;
};

// The rule editor's own logic. (The folders it offers are FolderChoices of
// discussions/folder_choice.h.)
// A keyword as typed, without its double quotes; blanks stay.
std::string KeywordFromInput(std::string_view typed);
// The text of the information box when a keyword list cannot be stored so
// that it reads back the same (too many keywords, too long, a keyword that
// cannot be stored); nothing when both lists can.
std::optional<std::string> KeywordListsProblem(const std::vector<std::string>& subjectKeywords,
                                               const std::vector<std::string>& bodyKeywords);

}  // namespace tarabuk
