#include "dialogs/rule_editing.h"

#include <utility>

#include "platform/user_messages.h"
#include "settings/comma_text.h"
#include "settings/ini_file.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {

namespace {

struct DetailKeys {
  std::string subject, body, folder;
};

DetailKeys KeysOf(int n) {
  return {SettingsKeys::ruleSubject(n), SettingsKeys::ruleBody(n), SettingsKeys::ruleFolder(n)};
}

// The three values as they stand in the file, so that a swap writes back
// exactly what it read.
struct StoredDetails {
  std::string subject, body, folder;
};

StoredDetails ReadStored(const IniContents& ini, int n) {
  const std::string& section = Keys().rulesSection;
  const DetailKeys k = KeysOf(n);
  return {ini.readString(section, k.subject, ""), ini.readString(section, k.body, ""),
          ini.readString(section, k.folder, "")};
}

// Writes back values as reading gave them, quoted where reading would
// change them again.
void WriteStored(IniContents& ini, int n, const StoredDetails& d) {
  const std::string& section = Keys().rulesSection;
  const DetailKeys k = KeysOf(n);
  ini.writeString(section, k.subject, IniQuoted(d.subject));
  ini.writeString(section, k.body, IniQuoted(d.body));
  ini.writeString(section, k.folder, IniQuoted(d.folder));
}

bool Blank(std::string_view name) { return Trim(name).empty(); }

std::optional<std::string> ListProblem(const std::vector<std::string>& keywords, const std::string& caption) {
  if (CommaTextFits(keywords)) return std::nullopt;
  for (const auto& k : keywords) {
    if (k.empty()) return W("V zozname \"") + caption + W("\" je prázdne slovo, ktoré sa nedá uložiť.");
    if (k.find_first_of("\"\r\n") != std::string::npos)
      return W("Slovo \"") + k + W("\" zo zoznamu \"") + caption + W("\" sa nedá uložiť.");
  }
  if (keywords.size() > kCommaTextMaxItems)
    return W("Zoznam \"") + caption + W("\" je príliš dlhý: má ") + IntToText(static_cast<std::int32_t>(keywords.size())) +
           W(" slov, uložiť sa ich dá najviac ") + IntToText(static_cast<std::int32_t>(kCommaTextMaxItems)) + ".";
  return W("Zoznam \"") + caption + W("\" je príliš dlhý: uložený by mal ") +
         IntToText(static_cast<std::int32_t>(SetCommaText(keywords).size())) + W(" znakov, uložiť sa dá najviac ") +
         IntToText(static_cast<std::int32_t>(kCommaTextMaxChars)) + ".";
}

}  // namespace

RuleDetails ReadRuleDetails(const IniFile& file, int n) {
  const StoredDetails d = ReadStored(file.read(), n);
  return {GetCommaText(d.subject), GetCommaText(d.body), d.folder};
}

void WriteRuleDetails(IniFile& file, int n, const RuleDetails& details) {
  // A comma text is stored as it is: reading drops its outer pair of quotes,
  // which GetCommaText puts back.
  const std::string& section = Keys().rulesSection;
  const DetailKeys k = KeysOf(n);
  file.update([&](IniContents& ini) {
    ini.writeString(section, k.subject, SetCommaText(details.subjectKeywords));
    ini.writeString(section, k.body, SetCommaText(details.bodyKeywords));
    ini.writeString(section, k.folder, IniQuoted(details.folder));
  });
}

void SwapRuleDetails(IniContents& ini, int a, int b) {
  const StoredDetails first = ReadStored(ini, a);
  WriteStored(ini, a, ReadStored(ini, b));
  WriteStored(ini, b, first);
}

void SwapRuleDetails(IniFile& file, int a, int b) {
  file.update([&](IniContents& ini) { SwapRuleDetails(ini, a, b); });
}

std::string OfferedRuleName(int n) { return W("Nové pravidlo č. ") + IntToText(n); }

RuleListEditor::RuleListEditor(SettingsModel& model, UserMessages& messages) : model_(model), messages_(messages) {}

RuleDraft RuleListEditor::newDraft() const {
  return {OfferedRuleName(static_cast<int>(model_.rules.size()) + 1), {}};
}

RuleDraft RuleListEditor::draft(std::size_t index) const {
  if (index >= model_.rules.size()) return {};
  return {model_.rules[index].name, ReadRuleDetails(model_.settingsFile(), static_cast<int>(index) + 1)};
}

void RuleListEditor::addRule(const RuleDraft& draft) {
  const int n = static_cast<int>(model_.rules.size()) + 1;
  WriteRuleDetails(model_.settingsFile(), n, draft.details);
  model_.rules.push_back(SortingRule{Blank(draft.name) ? OfferedRuleName(n) : draft.name, true});
}

void RuleListEditor::updateRule(std::size_t index, const RuleDraft& draft) {
  if (index >= model_.rules.size()) return;
  const int n = static_cast<int>(index) + 1;
  model_.rules[index].name =
      Blank(draft.name) ? model_.settingsFile().readString(Keys().rulesSection, SettingsKeys::ruleName(n), "")
                        : draft.name;
  WriteRuleDetails(model_.settingsFile(), n, draft.details);
}

bool RuleListEditor::deleteRule(std::size_t index) {
  if (index >= model_.rules.size()) return false;
  if (!messages_.question(W("Odstrániť pravidlo?"))) return false;
  const int left = static_cast<int>(model_.rules.size()) - 1;
  // The removed rule's details travel up to number left + 1, past the
  // count the next save writes; one write of the file for all of it, and
  // the list changes only once the file has, so that a refused write leaves
  // names and details together.
  model_.settingsFile().update([&](IniContents& ini) {
    for (int k = static_cast<int>(index) + 1; k <= left; ++k) SwapRuleDetails(ini, k, k + 1);
  });
  model_.rules.erase(model_.rules.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool RuleListEditor::moveDown(std::size_t index) {
  if (index + 1 >= model_.rules.size()) return false;
  SwapRuleDetails(model_.settingsFile(), static_cast<int>(index) + 1, static_cast<int>(index) + 2);
  std::swap(model_.rules[index], model_.rules[index + 1]);
  return true;
}

bool RuleListEditor::moveUp(std::size_t index) {
  if (index == 0 || index >= model_.rules.size()) return false;
  SwapRuleDetails(model_.settingsFile(), static_cast<int>(index) + 1, static_cast<int>(index));
  std::swap(model_.rules[index], model_.rules[index - 1]);
  return true;
}

std::string KeywordFromInput(std::string_view typed) { return DeleteAll("\"", std::string(typed)); }

std::optional<std::string> KeywordListsProblem(const std::vector<std::string>& subjectKeywords,
                                               const std::vector<std::string>& bodyKeywords) {
  if (auto p = ListProblem(subjectKeywords, W("Nadpis obsahuje:"))) return p;
  return ListProblem(bodyKeywords, W("Telo otázky obsahuje:"));
}

}  // namespace tarabuk
