#include "app/startup_sequence.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "import/outlook_work.h"
#include "util/file_replace.h"
#include "settings/damaged_tree_file.h"
#include "settings/ini_file.h"
#include "store/post_tables.h"
#include "settings/settings_model.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/system_error_text.h"
#include "platform/file_path.h"
#include "platform/progress_panel.h"
#include "platform/registry_file.h"
#include "util/text.h"
#include "platform/user_messages.h"
#include "util/path_text.h"

namespace tarabuk {
namespace {

namespace fs = std::filesystem;

// The files of both post tables, as the schema upgrade removes them.
constexpr std::array<std::string_view, 6> kTableFiles = {
    "zaradene.dbf", "zaradene.dbt", "zaradene.mdx", "nezaradene.dbf", "nezaradene.dbt", "nezaradene.mdx",
};

// The reload reads no list longer than this; a damaged old file with a count
// in the millions would otherwise keep the start-up busy for hours.
constexpr std::int32_t kMaxMigratedCount = 100000;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Tables copied from Windows keep their own spelling (zaradene.DBF), and on
// Windows every spelling names the same file, so all of them go.
std::vector<fs::path> TableFilesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (std::any_of(kTableFiles.begin(), kTableFiles.end(),
                    [&](std::string_view wanted) { return SameIgnoringCase(name, wanted); }))
      found.push_back(it->path());
  }
  return found;
}

std::string ReasonText(const std::error_code& ec) { return SystemErrorText(ec); }

// Sends the panel back however the migration ends, a refused write included.
struct PanelInFront {
  explicit PanelInFront(ProgressPanel& panel) : panel(panel) { panel.bringToFront(); }
  ~PanelInFront() { panel.sendToBack(); }
  ProgressPanel& panel;
};

}  // namespace

StartupSequence::StartupSequence(SettingsModel& settings, OutlookWork& outlook, TableCursor& sorted,
                                 TableCursor& unsorted, UserMessages& messages, ProgressPanel& progress,
                                 CommandHost& host, StartupPlaces places)
    : settings_(settings),
      outlook_(outlook),
      sorted_(sorted),
      unsorted_(unsorted),
      messages_(messages),
      progress_(progress),
      host_(host),
      places_(std::move(places)) {}

void StartupSequence::runOnFirstActivation() {
  if (started_) return;
  started_ = true;
  bool goOn = false;
  try {
    goOn = run();
  } catch (const IniFileError& e) {
    messages_.error(W("Nastavenia sa nepodarilo uložiť!\r(") + e.what() + W(")\rTarabuk sa ukončí."));
    goOn = false;
  }
  if (!goOn) {
    host_.endProgram();
    return;
  }
  done_ = true;
}

bool StartupSequence::run() {
  const SettingsKeys& K = Keys();
  IniFile& file = settings_.settingsFile();

  std::string folder = file.readString(K.applicationSection, K.folderKey, "");

  settings_.workWithOutlook = file.readBool(K.applicationSection, K.workWithOutlookKey, false);
  outlook_.runningCheck(settings_);
  outlook_.apply(settings_);

  if (folder.empty() && !firstRun(folder)) return false;

  upgradeSchema();

  migrateOldSettings(folder);
  host_.repaintSplash();

  outlook_.apply(settings_);
  host_.repaintSplash();

  // A damaged tree file still gives its folders; the user hears where its
  // copy is before anything replaces it.
  if (const auto warning = DamagedTreeFileWarning(places_.tableFolder)) messages_.warning(*warning);
  host_.showFolderTree();
  host_.repaintSplash();
  // The questions view at once, whether or not Outlook holds its folder
  // index now: otherwise the list would show every post while "Otázky" is the
  // selected view.
  host_.showQuestions();
  host_.repaintSplash();
  host_.showFirstViews();
  host_.repaintSplash();

  outlook_.runningCheck(settings_);
  return true;
}

bool StartupSequence::firstRun(std::string& folder) {
  const SettingsKeys& K = Keys();
  const std::string offered = PathText(places_.tableFolder);
  if (!messages_.question(W("Chcete spúšťať aplikáciu z priečinka ") + offered + "?")) {
    messages_.information(
        W("Tak najprv presuňte aplikáciu do požadovaného priečinka a potom ju z neho spustite znovu."));
    return false;
  }
  settings_.settingsFile().writeString(K.applicationSection, K.folderKey, IniQuoted(offered));
  folder = offered;

  if (messages_.question(W("Chcete vytvoriť zástupcu aplikácie na ploche?"))) createLaunchers();

  if (messages_.question(W("Chcete pracovať s Outlookom?\r\rNevoľte túto možnosť, ak máte Outlook 2000!\r"
                           "S touto verziou zatiaľ aplikácia nespolupracuje.\r\r"
                           "Túto možnosť môžete meniť aj v nastaveniach programu.")))
    settings_.storeWorkWithOutlook(true);
  return true;
}

void StartupSequence::createLaunchers() {
  const fs::path program = places_.program.empty() ? RunningProgramPath() : places_.program;
  // Desktops list a program in their menus from the applications folder; a
  // desktop folder, where there is one, is only a second place.
  struct Place {
    const char* folderName;
    const char* written;
    const char* kept;
    const char* failed;
  };
  static const Place places[] = {
      {"Programs", "Tarabuk je v ponuke aplikácií:\r", "Tarabuk už je v ponuke aplikácií:\r",
       "Tarabuk sa nepodarilo pridať do ponuky aplikácií!\r("},
      {"Desktop", "Zástupca aplikácie je na ploche:\r", "Na ploche už zástupca aplikácie je:\r",
       "Zástupcu aplikácie sa nepodarilo vytvoriť na ploche!\r("},
  };
  std::vector<std::string> said;
  bool failed = false;
  for (const Place& place : places) {
    try {
      const ShortcutResult r = CreateShortcut(places_.shellFolders, place.folderName, "Tarabuk.exe", program, "",
                                              "", 0, false, places_.tableFolder);
      switch (r.outcome) {
        case ShortcutResult::kWritten: said.push_back(W(place.written) + PathText(r.path)); break;
        case ShortcutResult::kKept: said.push_back(W(place.kept) + PathText(r.path)); break;
        case ShortcutResult::kNoFolder: {
          // The home folder itself is where user-dirs.dirs puts a desktop
          // the user does not have.
          const fs::path desktop = r.path.parent_path();
          std::error_code ec;
          said.push_back(fs::is_directory(desktop, ec)
                             ? W("Plocha nemá vlastný priečinok (") + PathText(desktop) +
                                   W("), zástupca sa na ňu nepridal.")
                             : W("Priečinok plochy ") + PathText(desktop) +
                                   W(" neexistuje, zástupca sa na plochu nepridal."));
          break;
        }
        case ShortcutResult::kNotWritten:
          failed = true;
          said.push_back(W(place.failed) + PathText(r.path) + ": " + ReasonText(r.error) + ")");
          break;
        case ShortcutResult::kRemoved: break;
      }
    } catch (const RegistryError& e) {
      // A folder value of the registry file that is no text: the other place
      // is still tried, and the start goes on.
      failed = true;
      said.push_back(W(place.failed) + e.what() + ")");
    }
  }
  std::string text;
  for (const std::string& line : said) text += (text.empty() ? "" : "\r\r") + line;
  if (failed) messages_.error(text);
  else messages_.information(text);
}

void StartupSequence::upgradeSchema() {
  const SettingsKeys& K = Keys();
  IniFile& file = settings_.settingsFile();
  if (file.readString(K.applicationSection, K.versionKey, "1") == kSchemaVersion) return;

  if ((sorted_.recordCount() > 0 || unsorted_.recordCount() > 0) &&
      messages_.question(W("Chcete vymazať všetky nezaradené príspevky a diskusie?\r\r"
                           "Príspevky a diskusie budú pracovať podľa novšej a efektívnejšej štruktúry."))) {
    sorted_.close();
    unsorted_.close();
    // The files of the tables that are open, in the folder they are opened
    // from again: the application folder may be another one.
    std::vector<std::pair<fs::path, std::error_code>> kept;
    for (const fs::path& p : TableFilesIn(places_.tableFolder)) {
      std::error_code ec;
      if (!fs::remove(p, ec) && ec) kept.emplace_back(p, ec);
    }
    OpenPostTables(sorted_, unsorted_, places_.tableFolder, [this] { host_.repaintSplash(); });
    for (const auto& [p, ec] : kept)
      messages_.error(W("Súbor sa nepodarilo vymazať!\r(") + PathText(p) + ": " + ReasonText(ec) + ")");
  }
  file.writeString(K.applicationSection, K.versionKey, kSchemaVersion);
}

void StartupSequence::migrateOldSettings(const std::string& folder) {
  const SettingsKeys& K = Keys();
  IniFile& file = settings_.settingsFile();

  const auto old = FindFile({}, cp1250ToUtf8(folder + "\\Tarabuk.ini"));
  std::error_code ec;
  if (!old || !fs::is_regular_file(*old, ec)) return;
  // Copying the settings file onto itself changes nothing, and deleting it
  // afterwards would lose every setting.
  if (fs::equivalent(*old, file.path(), ec)) return;

  // An old file that cannot be read would give a count of 0 and wipe the
  // rules of the settings file; it stays for a later start instead.
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(*old);
  } catch (const std::system_error& e) {
    messages_.error(W("Starý súbor nastavení sa nepodarilo prečítať!\r(") + PathText(*old) + ": " +
                    ReasonText(e.code()) + ")");
    return;
  }
  if (!bytes) return;
  const IniContents from(*bytes);

  const std::int32_t rules = std::clamp(from.readInteger(K.rulesSection, K.countKey, 0), 0, kMaxMigratedCount);
  const std::int32_t prefixes = std::clamp(from.readInteger(K.replyPrefixesSection, K.countKey, 0), 0, kMaxMigratedCount);

  progress_.caption = W("Nastavuje sa konfigurácia...");
  progress_.overall.visible = false;
  progress_.label.clear();
  progress_.item = {true, rules, 0};
  std::error_code removeError;
  {
    PanelInFront panel(progress_);
    progress_.repaint(ProgressPart::Panel);

    // One write, so a refused write leaves the settings file as it was and
    // the old file in place for the next start.
    file.update([&](IniContents& to) {
      // A value is written so that it reads back as it read from the old
      // file, edge blanks of a reply prefix included.
      auto copyText = [&](const std::string& section, const std::string& key) {
        to.writeString(section, key, IniQuoted(from.readString(section, key, "")));
      };

      to.writeInteger(K.rulesSection, K.countKey, rules);
      for (std::int32_t k = 1; k <= rules; ++k) {
        progress_.item.position = k;
        progress_.repaint(ProgressPart::ItemBar);
        copyText(K.rulesSection, SettingsKeys::ruleName(k));
        to.writeBool(K.rulesSection, SettingsKeys::ruleChecked(k),
                     from.readBool(K.rulesSection, SettingsKeys::ruleChecked(k), false));
        copyText(K.rulesSection, SettingsKeys::ruleBody(k));
        copyText(K.rulesSection, SettingsKeys::ruleSubject(k));
        copyText(K.rulesSection, SettingsKeys::ruleFolder(k));
      }

      to.writeInteger(K.replyPrefixesSection, K.countKey, prefixes);
      for (std::int32_t k = 1; k <= prefixes; ++k) copyText(K.replyPrefixesSection, IntToText(k));
    });

    fs::remove(*old, removeError);
  }
  if (removeError) {
    // Left in place, it would be copied again at every start, over the rules
    // edited since.
    messages_.error(W("Starý súbor nastavení sa nepodarilo vymazať; vymažte ho, inak sa pri ďalšom "
                      "spustení jeho nastavenia prenesú znova.\r(") +
                    PathText(*old) + ": " + ReasonText(removeError) + ")");
  }
}

}  // namespace tarabuk
