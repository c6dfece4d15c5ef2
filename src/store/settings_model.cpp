#include "store/settings_model.h"

#include <algorithm>
#include <utility>

#include "store/comma_text.h"
#include "store/text_order.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {

namespace {

SettingsKeys MakeKeys() {
  SettingsKeys k;
  k.aplikacia = W("Aplikácia");
  k.priecinok = W("Priečinok");
  k.pracovatSOutlookom = W("Pracovať s Outlookom");
  k.verzia = W("Verzia");
  k.priecinky = W("Priečinky");
  k.detekciaOdpovede = W("Detekcia odpovede");
  k.odstranitVsetkoZa = W("Odstrániť všetko za");
  k.odstranitRiadokZa = W("Odstrániť riadok za");
  k.pocet = W("Počet");
  k.pravidla = W("Pravidlá");
  k.aktualizacia = W("Aktualizácia diskusií");
  k.mladsichAko = W("mladších ako");
  k.vsetko = W("všetko");
  k.tarabuk = W("Tarabuk");
  k.nazov = W("Názov");
  k.eMailKonferencie = W("e-mail");
  k.ja = W("Ja");
  k.mojeMeno = W("Moje meno");
  k.eMail = W("E-mail");
  k.mojPodpis = W("Môj podpis");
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
  return std::clamp(ini.readInteger(section, Keys().pocet, 0), 0, kMaxListCount);
}

std::vector<std::string> ReadList(const IniContents& ini, const std::string& section) {
  const std::int32_t count = ReadCount(ini, section);
  std::vector<std::string> items;
  for (std::int32_t k = 1; k <= count; ++k) items.push_back(ini.readString(section, IntToText(k), ""));
  return items;
}

void WriteList(IniContents& ini, const std::string& section, const std::vector<std::string>& items,
               bool alwaysQuoted) {
  ini.writeInteger(section, Keys().pocet, static_cast<std::int32_t>(items.size()));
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
  file_.writeBool(Keys().aplikacia, Keys().pracovatSOutlookom, on);
}

void SettingsModel::reload() {
  const SettingsKeys& K = Keys();

  // 1. The tab "Import" only while the option is on.
  importPageShown = workWithOutlook;
  if (!workWithOutlook) currentPage = kPageDetekciaOdpovedi;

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
      for (auto& stored : ReadList(ini, K.priecinky)) {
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
  replyPrefixes = ReadList(ini, K.detekciaOdpovede);
  SortIgnoringCase(replyPrefixes);
  cutAfterMarkers = ReadList(ini, K.odstranitVsetkoZa);
  dropLineMarkers = ReadList(ini, K.odstranitRiadokZa);

  // 6. Rules.
  rules.clear();
  const std::int32_t ruleCount = ReadCount(ini, K.pravidla);
  for (std::int32_t n = 1; n <= ruleCount; ++n) {
    rules.push_back(SortingRule{ini.readString(K.pravidla, SettingsKeys::ruleName(n), ""),
                                ini.readBool(K.pravidla, SettingsKeys::ruleChecked(n), true)});
  }

  // 7. Updating discussions.
  updateDays = std::clamp(ini.readInteger(K.aktualizacia, K.mladsichAko, 3), 3, 10);
  updateEverything = ini.readBool(K.aktualizacia, K.vsetko, true);

  // 8. Conference and own data.
  conferenceName = ini.readString(K.tarabuk, K.nazov, "");
  conferenceAddress = ini.readString(K.tarabuk, K.eMailKonferencie, "");
  ownName = ini.readString(K.ja, K.mojeMeno, "");
  ownAddress = ini.readString(K.ja, K.eMail, "");
  signature = SplitLines(DecodeSignature(ini.readString(K.ja, K.mojPodpis, "")));

  // 9. The folder tree, when its file exists.
  LoadTreeFileIfExists(tree, treeFolder_);
}

void SettingsModel::save() {
  const SettingsKeys& K = Keys();

  // 1-6 in one write.
  file_.update([&](IniContents& ini) {
    if (workWithOutlook && importFoldersLoaded_) WriteList(ini, K.priecinky, importFolders, false);
    WriteList(ini, K.odstranitVsetkoZa, cutAfterMarkers, false);
    WriteList(ini, K.odstranitRiadokZa, dropLineMarkers, false);
    WriteList(ini, K.detekciaOdpovede, replyPrefixes, true);
    ini.writeInteger(K.pravidla, K.pocet, static_cast<std::int32_t>(rules.size()));
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      ini.writeString(K.pravidla, SettingsKeys::ruleName(n), IniQuoted(rules[i].name));
      ini.writeBool(K.pravidla, SettingsKeys::ruleChecked(n), rules[i].enabled);
    }
    ini.writeInteger(K.aktualizacia, K.mladsichAko, updateDays);
    ini.writeBool(K.aktualizacia, K.vsetko, updateEverything);
  });

  // 7.
  tree.saveToFile(TreeFilePath(treeFolder_));

  // 8, 9.
  file_.update([&](IniContents& ini) {
    ini.writeString(K.tarabuk, K.nazov, IniQuoted(conferenceName));
    ini.writeString(K.tarabuk, K.eMailKonferencie, IniQuoted(conferenceAddress));
    ini.writeString(K.ja, K.mojeMeno, IniQuoted(ownName));
    ini.writeString(K.ja, K.eMail, IniQuoted(ownAddress));
    ini.writeString(K.ja, K.mojPodpis, EncodeSignature(signature));
  });
}

}  // namespace tarabuk
