#include "settings/settings_model.h"

#include <algorithm>
#include <utility>

#include "settings/comma_text.h"
#include "store/text_order.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {

namespace {

SettingsKeys MakeKeys() {
  SettingsKeys k;
  k.applicationSection = W("Aplikácia");
  k.folderKey = W("Priečinok");
  k.workWithOutlookKey = W("Pracovať s Outlookom");
  k.versionKey = W("Verzia");
  k.importFoldersSection = W("Priečinky");
  k.replyPrefixesSection = W("Detekcia odpovede");
  k.cutAfterSection = W("Odstrániť všetko za");
  k.dropLineSection = W("Odstrániť riadok za");
  k.countKey = W("Počet");
  k.rulesSection = W("Pravidlá");
  k.updateSection = W("Aktualizácia diskusií");
  k.youngerThanKey = W("mladších ako");
  k.updateAllKey = W("všetko");
  k.conferenceSection = W("Tarabuk");
  k.conferenceNameKey = W("Názov");
  k.conferenceAddressKey = W("e-mail");
  k.userSection = W("Ja");
  k.userNameKey = W("Moje meno");
  k.userAddressKey = W("E-mail");
  k.signatureKey = W("Môj podpis");
  return k;
}

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  out += text;
  out += '"';
  return out;
}

// A settings value is one line, so the signature's line breaks are escaped.
std::string EncodeSignature(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\\n";
    for (char c : lines[i]) {
      if (c == '\\') out += "\\\\";
      else if (c == '\r') out += "\\r";
      else if (c == '\n') out += "\\n";
      else out += c;
    }
  }
  return Quoted(out);
}

std::string DecodeSignature(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[i + 1];
      if (next == '\\' || next == 'n' || next == 'r') {
        out += next == '\\' ? '\\' : next == 'n' ? '\n' : '\r';
        ++i;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

// Lines at CR LF, a lone CR and a lone LF. A break at the end gives a last,
// empty line, so that the lines saved are the lines read back.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, stop - start));
    start = stop + ((text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1);
  }
}

// A count that a damaged or hand-edited file puts in the millions would make
// the reload build millions of empty items; no list of the program comes near
// this many.
constexpr std::int32_t kMaxListCount = 100000;

std::int32_t ReadCount(const IniContents& ini, const std::string& section) {
  return std::clamp(ini.readInteger(section, Keys().countKey, 0), 0, kMaxListCount);
}

std::vector<std::string> ReadList(const IniContents& ini, const std::string& section) {
  const std::int32_t count = ReadCount(ini, section);
  std::vector<std::string> items;
  for (std::int32_t k = 1; k <= count; ++k) items.push_back(ini.readString(section, IntToText(k), ""));
  return items;
}

void WriteList(IniContents& ini, const std::string& section, const std::vector<std::string>& items,
               bool alwaysQuoted) {
  ini.writeInteger(section, Keys().countKey, static_cast<std::int32_t>(items.size()));
  for (std::size_t k = 1; k <= items.size(); ++k) {
    const std::string& item = items[k - 1];
    ini.writeString(section, IntToText(static_cast<std::int32_t>(k)),
                    alwaysQuoted ? Quoted(item) : IniQuoted(item));
  }
}

}  // namespace

const SettingsKeys& Keys() {
  static const SettingsKeys keys = MakeKeys();
  return keys;
}

std::string SettingsKeys::ruleName(int n) { return IntToText(n); }
std::string SettingsKeys::ruleChecked(int n) { return "Checked " + IntToText(n); }
std::string SettingsKeys::ruleSubject(int n) { return "Nadpis " + IntToText(n); }
std::string SettingsKeys::ruleBody(int n) { return "Telo " + IntToText(n); }
std::string SettingsKeys::ruleFolder(int n) { return "TreeView " + IntToText(n); }

SettingsModel::SettingsModel(std::filesystem::path settingsFile, std::filesystem::path treeFolder,
                             OutlookStore* outlook)
    : file_(std::move(settingsFile)), treeFolder_(std::move(treeFolder)), outlook_(outlook) {}

bool SettingsModel::keywordsFit(const std::vector<std::string>& keywords) {
  return CommaTextFits(keywords);
}

void SettingsModel::storeWorkWithOutlook(bool on) {
  workWithOutlook = on;
  file_.writeBool(Keys().applicationSection, Keys().workWithOutlookKey, on);
}

void SettingsModel::reload() {
  const SettingsKeys& K = Keys();

  // 1. The tab "Import" only while the option is on.
  importPageShown = workWithOutlook;
  if (!workWithOutlook) currentPage = kPageReplyPrefixes;

  // 2. The check may switch the option off, which reloads once more.
  if (outlook_ != nullptr) outlook_->runningCheck(*this);
  importPageShown = workWithOutlook;

  // Everything below reads the file as it is after the check.
  const IniContents ini = file_.read();

  // 3. Import folders: the stored ones that the store still has.
  if (workWithOutlook) {
    currentPage = kPageImport;
    std::optional<std::vector<std::string>> names;
    if (outlook_ != nullptr) names = outlook_->folderNames();
    if (names) {
      importFolders.clear();
      availableFolders.clear();
      for (auto& name : *names) InsertSortedIgnoringCase(availableFolders, std::move(name));
      for (auto& stored : ReadList(ini, K.importFoldersSection)) {
        const auto match = std::find_if(availableFolders.begin(), availableFolders.end(),
                                        [&](const std::string& a) { return EqualIgnoringCase(a, stored); });
        if (match == availableFolders.end()) continue;
        availableFolders.erase(match);
        InsertSortedIgnoringCase(importFolders, std::move(stored));
      }
      importFoldersLoaded_ = true;
    } else {
      // The store cannot be listed now: keep the import folders as they are,
      // and offer nothing the store has not just confirmed.
      availableFolders.clear();
    }
  }

  // 4, 5. Reply prefixes and the marker lists.
  replyPrefixes = ReadList(ini, K.replyPrefixesSection);
  SortIgnoringCase(replyPrefixes);
  cutAfterMarkers = ReadList(ini, K.cutAfterSection);
  dropLineMarkers = ReadList(ini, K.dropLineSection);

  // 6. Rules.
  rules.clear();
  const std::int32_t ruleCount = ReadCount(ini, K.rulesSection);
  for (std::int32_t n = 1; n <= ruleCount; ++n) {
    rules.push_back(SortingRule{ini.readString(K.rulesSection, SettingsKeys::ruleName(n), ""),
                                ini.readBool(K.rulesSection, SettingsKeys::ruleChecked(n), true)});
  }

  // 7. Updating discussions.
  updateDays = std::clamp(ini.readInteger(K.updateSection, K.youngerThanKey, 3), 3, 10);
  updateEverything = ini.readBool(K.updateSection, K.updateAllKey, true);

  // 8. Conference and own data.
  conferenceName = ini.readString(K.conferenceSection, K.conferenceNameKey, "");
  conferenceAddress = ini.readString(K.conferenceSection, K.conferenceAddressKey, "");
  ownName = ini.readString(K.userSection, K.userNameKey, "");
  ownAddress = ini.readString(K.userSection, K.userAddressKey, "");
  signature = SplitLines(DecodeSignature(ini.readString(K.userSection, K.signatureKey, "")));

  // 9. The folder tree, when its file exists.
  LoadTreeFileIfExists(tree, treeFolder_);
}

void SettingsModel::save() {
  const SettingsKeys& K = Keys();

  // 1-6 in one write.
  file_.update([&](IniContents& ini) {
    if (workWithOutlook && importFoldersLoaded_) WriteList(ini, K.importFoldersSection, importFolders, false);
    WriteList(ini, K.cutAfterSection, cutAfterMarkers, false);
    WriteList(ini, K.dropLineSection, dropLineMarkers, false);
    WriteList(ini, K.replyPrefixesSection, replyPrefixes, true);
    ini.writeInteger(K.rulesSection, K.countKey, static_cast<std::int32_t>(rules.size()));
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      ini.writeString(K.rulesSection, SettingsKeys::ruleName(n), IniQuoted(rules[i].name));
      ini.writeBool(K.rulesSection, SettingsKeys::ruleChecked(n), rules[i].enabled);
    }
    ini.writeInteger(K.updateSection, K.youngerThanKey, updateDays);
    ini.writeBool(K.updateSection, K.updateAllKey, updateEverything);
  });

  // 7.
  tree.saveToFile(TreeFilePath(treeFolder_));

  // 8, 9.
  file_.update([&](IniContents& ini) {
    ini.writeString(K.conferenceSection, K.conferenceNameKey, IniQuoted(conferenceName));
    ini.writeString(K.conferenceSection, K.conferenceAddressKey, IniQuoted(conferenceAddress));
    ini.writeString(K.userSection, K.userNameKey, IniQuoted(ownName));
    ini.writeString(K.userSection, K.userAddressKey, IniQuoted(ownAddress));
    ini.writeString(K.userSection, K.signatureKey, EncodeSignature(signature));
  });
}

}  // namespace tarabuk
