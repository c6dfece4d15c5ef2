// The start-up sequence at the first activation of the main window.
#include "app/startup_sequence.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <memory>

#include "import/outlook_work.h"
#include "store/post_fixture.h"
#include "settings/folder_tree.h"
#include "settings/settings_model.h"
#include "support/dbx_writer.h"
#include "support/recording_ui.h"
#include "util/cp1250.h"
#include "util/system_error_text.h"
#include "platform/registry_file.h"

namespace tarabuk::test {
namespace {

namespace fs = std::filesystem;

// Lets a test change the world while a box is open or the panel repaints.
struct HookedMessages : RecordingMessages {
  std::function<void()> onQuestion;
  bool question(const std::string& text) override {
    if (onQuestion) onQuestion();
    return RecordingMessages::question(text);
  }
};
struct HookedProgress : RecordingProgress {
  std::function<void(ProgressPart)> onRepaint;
  void repaint(ProgressPart part) override {
    RecordingProgress::repaint(part);
    if (onRepaint) onRepaint(part);
  }
};

// Outlook Express holding its folder index: a write lock of another open
// file, which the store reader takes as "cannot be read now".
class IndexLock {
 public:
  explicit IndexLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR)) {
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  ~IndexLock() { release(); }
  bool locked() const { return locked_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool locked_ = false;
};

const std::string kShortcutQuestion = "Otázka: Chcete vytvoriť zástupcu aplikácie na ploche?";
const std::string kOutlookQuestion =
    "Otázka: Chcete pracovať s Outlookom?\r\rNevoľte túto možnosť, ak máte Outlook 2000!\r"
    "S touto verziou zatiaľ aplikácia nespolupracuje.\r\rTúto možnosť môžete meniť aj v nastaveniach programu.";
const std::string kSchemaQuestion =
    "Otázka: Chcete vymazať všetky nezaradené príspevky a diskusie?\r\r"
    "Príspevky a diskusie budú pracovať podľa novšej a efektívnejšej štruktúry.";
const std::string kOutlookWarning =
    "Pozor!: Outlook je zapnutý!\rNepokračujte v práci s Tarabukom skôr, ako Outlook vypnete!";

// The host's calls of a sequence that runs to its end: the Outlook commands
// as the option is applied in steps 2 and 6, then the views.
std::vector<std::string> Steps(bool outlookAtStart, bool outlookLater) {
  const auto commands = [](bool on) { return on ? "commands on" : "commands off"; };
  return {commands(outlookAtStart), "splash", commands(outlookLater), "splash",
          "showFolderTree", "splash", "showQuestions", "splash", "showFirstViews", "splash"};
}

class StartupTest : public PostTablesTest {
 public:  // the cases of a table arrange the fixture themselves
  void SetUp() override {
    PostTablesTest::SetUp();
    fs::create_directories(workingDir);
    fs::create_directories(dir / "cfg");
    fs::create_directories(shellFolders.home / "Desktop");
    fs::create_directories(store);
    registry.writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", W(store.string()));
    FolderIndexImage({{1, 0, "Debata", "Debata.dbx", {}, {}}}).save(store / "Folders.dbx");
    outlook.showOutlookCommands = [&](bool on) { host.calls.push_back(on ? "commands on" : "commands off"); };
  }

  // A new program start: the tables as the window's creation opens them, a
  // fresh model and sequence, nothing shown yet.
  StartupSequence& start() {
    sequence.reset();
    reopen();
    host.calls.clear();
    messages.shown.clear();
    model = std::make_unique<SettingsModel>(settingsPath, dir.path(), &outlook);
    sequence = std::make_unique<StartupSequence>(*model, outlook, *sorted, *unsorted, messages, progress, host,
                                                 StartupPlaces{dir.path(), workingDir, shellFolders, program});
    return *sequence;
  }

  void writeSettings(const std::string& utf8) { WriteFileBytes(settingsPath, W(utf8)); }
  // Settings of a program that has had its first run.
  void installed(const std::string& more = "") {
    writeSettings("[Aplikácia]\r\nPriečinok=" + workingDir.string() + "\r\nVerzia=4\r\n" + more);
  }
  IniFile settingsFile() const { return IniFile(settingsPath); }
  std::string stored(const std::string& section, const std::string& key) const {
    return cp1250ToUtf8(settingsFile().readString(W(section), W(key), "<none>"));
  }
  // The folder of the tables, not the one the program was started from.
  std::string folderQuestion() const {
    return "Otázka: Chcete spúšťať aplikáciu z priečinka " + dir.path().string() + "?";
  }
  // The settings folder becomes a file: no write reaches the settings file.
  void breakSettings() {
    fs::remove_all(dir / "cfg");
    WriteFileBytes(dir / "cfg", "x");
  }

  fs::path workingDir = dir / "Môj Tarabuk";
  // The program lies apart from the tables and from the folder it was
  // started from.
  fs::path program = dir / "Programy" / "Tarabuk 4" / "tarabuk";
  fs::path settingsPath = dir / "cfg" / "Tarabuk.ini";
  fs::path store = dir / "store";
  ShellFolders shellFolders{dir / "Tarabuk.reg", dir / "home", dir / "home" / ".config"};
  fs::path launcher = dir / "home" / "Desktop" / "Tarabuk.desktop";
  fs::path menuLauncher = dir / "home" / ".local" / "share" / "applications" / "Tarabuk.desktop";
  RegistryFile registry{dir / "Tarabuk.reg"};
  HookedMessages messages;
  HookedProgress progress;
  RecordingHost host;
  OutlookWork outlook{registry, messages};
  std::unique_ptr<SettingsModel> model;
  std::unique_ptr<StartupSequence> sequence;
};

TEST_F(StartupTest, FirstRunAsksForTheFolderTheShortcutAndOutlookAndKeepsTheAnswers) {
  struct Case {
    bool shortcut, outlook;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "shortcut " << c.shortcut << ", outlook " << c.outlook);
    fs::remove(settingsPath);
    fs::remove(launcher);
    fs::remove(menuLauncher);
    messages.answers = {true, c.shortcut, c.outlook};
    auto& s = start();
    s.runOnFirstActivation();
    std::vector<std::string> shown{folderQuestion(), kShortcutQuestion, kOutlookQuestion};
    if (c.shortcut)
      shown.insert(shown.begin() + 2, "Správa: Tarabuk je v ponuke aplikácií:\r" + menuLauncher.string() +
                                          "\r\rZástupca aplikácie je na ploche:\r" + launcher.string());
    EXPECT_EQ(messages.shown, shown);
    EXPECT_EQ(host.calls, Steps(false, c.outlook));
    EXPECT_TRUE(s.done());
    EXPECT_EQ(stored("Aplikácia", "Priečinok"), dir.path().string());
    EXPECT_EQ(stored("Aplikácia", "Verzia"), "4");
    EXPECT_EQ(model->workWithOutlook, c.outlook);
    EXPECT_EQ(settingsFile().readBool(Keys().applicationSection, Keys().workWithOutlookKey, !c.outlook), c.outlook);
    ASSERT_EQ(fs::exists(launcher), c.shortcut);
    ASSERT_EQ(fs::exists(menuLauncher), c.shortcut);
    if (c.shortcut) {
      const std::string text = ReadFileBytes(launcher);
      EXPECT_NE(text.find("\nExec=\"" + program.string() + "\"\n"), std::string::npos) << text;
      EXPECT_NE(text.find("\nPath=" + dir.path().string() + "/\n"), std::string::npos) << text;
      EXPECT_EQ(ReadFileBytes(menuLauncher), text);
    }

    // Activations after a dialog or a switch of applications.
    host.calls.clear();
    messages.shown.clear();
    s.runOnFirstActivation();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(messages.shown.empty());

    // The next start is no first run, and the option is as chosen.
    start().runOnFirstActivation();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(host.calls, Steps(c.outlook, c.outlook));
  }
}

// A fresh account: no desktop folder, or one of another name, or a place
// that refuses the launcher. The program always lands in the menu where it
// can, and the box says where it is, and why it is not elsewhere.
TEST_F(StartupTest, TheShortcutGoesToTheMenuAndToADesktopThatExistsAndTheBoxSaysWhere) {
  const fs::path home = shellFolders.home;
  const fs::path plocha = home / "Plocha" / "Tarabuk.desktop";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string box;
    std::vector<fs::path> written;
  } cases[] = {
      {"no ~/Desktop", [&] { fs::remove_all(home / "Desktop"); },
       "Správa: Tarabuk je v ponuke aplikácií:\r" + menuLauncher.string() + "\r\rPriečinok plochy " +
           (home / "Desktop").string() + " neexistuje, zástupca sa na plochu nepridal.",
       {menuLauncher}},
      {"a Slovak desktop",
       [&] {
         fs::create_directories(plocha.parent_path());
         WriteFileBytes(shellFolders.configHome / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n");
       },
       "Správa: Tarabuk je v ponuke aplikácií:\r" + menuLauncher.string() +
           "\r\rZástupca aplikácie je na ploche:\r" + plocha.string(),
       {menuLauncher, plocha}},
      {"the menu refuses it",
       [&] {
         fs::create_directories(plocha.parent_path());
         WriteFileBytes(shellFolders.configHome / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n");
         fs::create_directories(menuLauncher.parent_path().parent_path());
         WriteFileBytes(menuLauncher.parent_path(), "x");
       },
       "Chyba: Tarabuk sa nepodarilo pridať do ponuky aplikácií!\r(" + menuLauncher.string() +
           ": " + cp1250ToUtf8(SystemErrorText(ENOTDIR)) + ")\r\rZástupca aplikácie je na ploche:\r" + plocha.string(),
       {plocha}},
      {"a desktop value of the registry that is no text",
       [&] {
         WriteFileBytes(dir / "Tarabuk.reg",
                        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\"
                        "Windows\\CurrentVersion\\Explorer\\Shell Folders]\r\n\"Desktop\"=dword:00000001\r\n");
       },
       "Chyba: Tarabuk je v ponuke aplikácií:\r" + menuLauncher.string() +
           "\r\rZástupcu aplikácie sa nepodarilo vytvoriť na ploche!\r(Hodnota „Desktop“ kľúča „Software\\Microsoft\\"
           "Windows\\CurrentVersion\\Explorer\\Shell Folders“ v registroch nie je text.)",
       {menuLauncher}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    fs::create_directories(shellFolders.configHome);
    fs::create_directories(home / "Desktop");
    fs::remove(settingsPath);
    fs::remove(dir / "Tarabuk.reg");
    c.arrange();
    messages.answers = {true, true, false};
    start().runOnFirstActivation();
    EXPECT_TRUE(sequence->done());
    ASSERT_EQ(messages.shown.size(), 4u);
    EXPECT_EQ(messages.shown[2], c.box);
    for (const fs::path& p : {menuLauncher, launcher, plocha})
      EXPECT_EQ(fs::exists(p), std::find(c.written.begin(), c.written.end(), p) != c.written.end()) << p;
  }
}

TEST_F(StartupTest, ADeclinedFolderEndsTheProgramAndTheNextStartAsksAgain) {
  messages.answers = {false};
  auto& s = start();
  s.runOnFirstActivation();
  EXPECT_EQ(messages.shown,
            (std::vector<std::string>{folderQuestion(), "Správa: Tak najprv presuňte aplikáciu do požadovaného "
                                                        "priečinka a potom ju z neho spustite znovu."}));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"commands off", "endProgram"}));
  EXPECT_FALSE(s.done());
  EXPECT_FALSE(settingsFile().read().hasKey(Keys().applicationSection, Keys().folderKey));
  EXPECT_FALSE(settingsFile().read().hasKey(Keys().applicationSection, Keys().versionKey));
  // The window may be activated once more while it closes.
  s.runOnFirstActivation();
  EXPECT_EQ(host.calls.size(), 2u);

  messages.answers = {true, false, false};
  start().runOnFirstActivation();
  EXPECT_EQ(messages.shown.front(), folderQuestion());
  EXPECT_TRUE(sequence->done());
}

TEST_F(StartupTest, SchemaQuestionOnlyForAnOlderVersionWithPostsAndOnlyOnce) {
  struct Case {
    const char* version;  // nullptr: no "Verzia" key
    int discussions, posts;
    bool answer;
    bool asked, emptied;
  } cases[] = {
      {"3", 1, 0, false, true, false},
      {"3", 0, 2, true, true, true},
      {nullptr, 0, 0, true, false, false},
      {"4", 1, 1, true, false, false},
  };
  const std::vector<std::string> upper = {"ZARADENE.DBF", "Zaradene.Dbt", "ZARADENE.MDX",
                                          "NEZARADENE.DBF", "nezaradene.DBT", "Nezaradene.mdx"};
  const std::vector<std::string> lower = {"nezaradene.dbf", "nezaradene.dbt", "nezaradene.mdx",
                                          "zaradene.dbf", "zaradene.dbt", "zaradene.mdx"};
  auto tableFiles = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string n = e.path().filename().string();
      std::string folded = n;
      for (char& ch : folded) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (folded.find("aradene.") != std::string::npos) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // A table of that name in the application folder is none of the program's.
  WriteFileBytes(workingDir / "zaradene.dbf", "not a table");

  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << (c.version ? c.version : "none") << ", posts "
                                      << c.discussions << "/" << c.posts);
    // Tables as copied from Windows, in their own spelling.
    closeAll();
    for (const auto& n : tableFiles()) fs::remove(dir / n);
    reopen();
    for (int i = 0; i < c.discussions; ++i) add(*sorted, {"Ján", "jan@x.sk", "12.1.2003", "Diskusia", "text"});
    for (int i = 0; i < c.posts; ++i) add(*unsorted, {"Eva", "eva@x.sk", "13.1.2003", "Otázka", "text"});
    closeAll();
    for (std::size_t i = 0; i < lower.size(); ++i) {
      const std::string n = lower[(i + 3) % 6];  // upper[] lists zaradene first
      fs::rename(dir / n, dir / upper[i]);
    }
    installed();
    if (c.version) settingsFile().writeString(Keys().applicationSection, Keys().versionKey, c.version);
    else writeSettings("[Aplikácia]\r\nPriečinok=" + workingDir.string() + "\r\n");

    messages.answers = {c.answer};
    auto& s = start();
    ASSERT_EQ(sorted->recordCount(), c.discussions);
    s.runOnFirstActivation();
    EXPECT_TRUE(s.done());
    EXPECT_EQ(messages.shown, c.asked ? std::vector<std::string>{kSchemaQuestion} : std::vector<std::string>{});
    EXPECT_EQ(stored("Aplikácia", "Verzia"), "4");
    ASSERT_TRUE(sorted->isOpen() && unsorted->isOpen());
    EXPECT_EQ(sorted->recordCount(), c.emptied ? 0 : c.discussions);
    EXPECT_EQ(unsorted->recordCount(), c.emptied ? 0 : c.posts);
    std::vector<std::string> upperSorted = upper;
    std::sort(upperSorted.begin(), upperSorted.end());
    EXPECT_EQ(tableFiles(), c.emptied ? lower : upperSorted);
    EXPECT_EQ(ReadFileBytes(workingDir / "zaradene.dbf"), "not a table");

    start().runOnFirstActivation();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(sorted->recordCount(), c.emptied ? 0 : c.discussions);
  }
}

TEST_F(StartupTest, AnOldSettingsFileGivesItsRulesAndReplyPrefixesAndIsDeleted) {
  WriteFileBytes(workingDir / "Tarabuk.ini",
                 W("[Aplikácia]\r\nPriečinok=C:\\Iný\r\nVerzia=1\r\n"
                   "[Pravidlá]\r\nPočet=2\r\n1=Účtovníctvo\r\nChecked 1=1\r\nNadpis 1=\"faktúr\",\"tlač\"\r\n"
                   "Telo 1=\r\nTreeView 1=Účty\r\n"
                   "2=\" Linux \"\r\nTelo 2=\"sane\"\r\nTreeView 2=Linux\r\n"
                   "[Detekcia odpovede]\r\nPočet=2\r\n1=\"ODP: \"\r\n2=\"AW:\"\r\n"
                   "[Ja]\r\nMoje meno=Starý\r\n"));
  installed("[Ja]\r\nMoje meno=Nový\r\n[Pravidlá]\r\nPočet=5\r\n1=Iné\r\n");
  // What the panel showed before must not leak into this one.
  progress.overall.visible = true;
  progress.label = "zostáva 5 s";
  auto& s = start();
  s.runOnFirstActivation();
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(host.calls, Steps(false, false));
  EXPECT_FALSE(fs::exists(workingDir / "Tarabuk.ini"));

  const std::vector<std::pair<std::string, std::string>> rules = {
      {"Počet", "2"},        {"1", "Účtovníctvo"}, {"Nadpis 1", "faktúr\",\"tlač"}, {"Telo 1", ""},
      {"TreeView 1", "Účty"}, {"2", " Linux "},     {"Nadpis 2", ""},                 {"Telo 2", "sane"},
      {"TreeView 2", "Linux"},
  };
  for (const auto& [key, value] : rules) EXPECT_EQ(stored("Pravidlá", key), value) << key;
  EXPECT_TRUE(settingsFile().readBool(W("Pravidlá"), "Checked 1", false));
  EXPECT_FALSE(settingsFile().readBool(W("Pravidlá"), "Checked 2", true));  // missing in the old file
  EXPECT_EQ(stored("Detekcia odpovede", "Počet"), "2");
  EXPECT_EQ(stored("Detekcia odpovede", "1"), "ODP: ");
  EXPECT_EQ(stored("Detekcia odpovede", "2"), "AW:");
  EXPECT_EQ(stored("Ja", "Moje meno"), "Nový");
  EXPECT_EQ(stored("Aplikácia", "Priečinok"), workingDir.string());
  // Applying the option afterwards reloads the model from what was copied.
  EXPECT_EQ(model->rules, (std::vector<SortingRule>{{W("Účtovníctvo"), true}, {W(" Linux "), false}}));
  EXPECT_EQ(model->replyPrefixes, (std::vector<std::string>{"AW:", "ODP: "}));

  EXPECT_EQ(progress.fronts, 1);
  EXPECT_FALSE(progress.inFront);
  struct Shown {
    ProgressPart part;
    int maximum, position;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  for (const auto& r : progress.repaints) {
    EXPECT_EQ(r.caption, "Nastavuje sa konfigurácia...");
    EXPECT_FALSE(r.overall.visible);
    EXPECT_TRUE(r.item.visible);
    EXPECT_EQ(r.label, "");
    shown.push_back({r.part, r.item.maximum, r.item.position});
  }
  EXPECT_EQ(shown, (std::vector<Shown>{{ProgressPart::Panel, 2, 0},
                                       {ProgressPart::ItemBar, 2, 1},
                                       {ProgressPart::ItemBar, 2, 2}}));

  progress.repaints.clear();
  start().runOnFirstActivation();
  EXPECT_TRUE(progress.repaints.empty());
}

TEST_F(StartupTest, ASettingsFileInTheApplicationFolderIsNotMigratedOntoItself) {
  settingsPath = workingDir / "Tarabuk.ini";
  installed("[Pravidlá]\r\nPočet=1\r\n1=Pravidlo\r\n");
  start().runOnFirstActivation();
  EXPECT_TRUE(sequence->done());
  ASSERT_TRUE(fs::exists(settingsPath));
  EXPECT_EQ(stored("Pravidlá", "1"), "Pravidlo");
  EXPECT_EQ(progress.fronts, 0);
}

TEST_F(StartupTest, OutlookRunningAtStartWarnsThenAsksUntilItIsClosedOrGivenUp) {
  struct Case {
    const char* name;
    std::deque<bool> answers;
    int releaseAtQuestion;  // 0: never
    bool optionAfter;
    std::vector<std::string> calls;
  } cases[] = {
      {"No until Outlook is closed", {false, false}, 2, true, Steps(true, true)},
      {"Yes gives up", {true}, 0, false, [] {
         auto calls = Steps(false, false);
         calls.insert(calls.begin(), "commands off");  // the check switches it off
         return calls;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    installed("Pracovať s Outlookom=1\r\n");
    IndexLock lock(store / "Folders.dbx");
    ASSERT_TRUE(lock.locked());
    ASSERT_FALSE(outlook.folderIndexReadable());
    int questions = 0;
    messages.onQuestion = [&] {
      if (++questions == c.releaseAtQuestion) lock.release();
    };
    messages.answers = c.answers;
    auto& s = start();
    s.runOnFirstActivation();
    messages.onQuestion = nullptr;
    EXPECT_TRUE(s.done());
    ASSERT_GE(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], kOutlookWarning);
    EXPECT_EQ(messages.shown.size(), 1 + c.answers.size());
    for (std::size_t i = 1; i < messages.shown.size(); ++i)
      EXPECT_EQ(messages.shown[i].rfind("Otázka: Pokiaľ ste si istý, že Outlook nemáte zapnutý", 0), 0u);
    EXPECT_EQ(model->workWithOutlook, c.optionAfter);
    EXPECT_EQ(settingsFile().readBool(Keys().applicationSection, Keys().workWithOutlookKey, !c.optionAfter), c.optionAfter);
    EXPECT_EQ(host.calls, c.calls);
  }
}

// A first run that says Yes to Outlook on a machine where no store folder
// is set: the user is asked for the folder, not told that Outlook runs.
TEST_F(StartupTest, WithoutAStoreFolderTheStartAsksForItInsteadOfWarning) {
  const std::string storeQuestion =
      "Otázka: Nie je nastavený priečinok, v ktorom má Outlook uloženú poštu (súbor folders.dbx).\r"
      "Chcete ho vybrať teraz?\r\rAk nie, práca s Outlookom sa vypne. Zapnúť ju môžete v nastaveniach "
      "programu, na karte Outlook.";
  struct Case {
    const char* name;
    std::deque<bool> answers;      // after folder, shortcut (No) and Outlook (Yes)
    std::deque<bool> chooserGives;  // whether each choice stores the folder
    int questions;
    bool optionAfter;
  } cases[] = {
      {"chosen", {true}, {true}, 1, true},
      {"cancelled, then chosen", {true, true}, {false, true}, 2, true},
      {"given up", {false}, {}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(settingsPath);
    fs::remove(dir / "Tarabuk.reg");
    std::deque<bool> gives = c.chooserGives;
    int choices = 0;
    outlook.chooseStoreFolder = [&] {
      ++choices;
      const bool give = !gives.empty() && gives.front();
      if (!gives.empty()) gives.pop_front();
      if (give) registry.writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", W(store.string()));
      return give;
    };
    messages.answers = {true, false, true};
    messages.answers.insert(messages.answers.end(), c.answers.begin(), c.answers.end());
    start().runOnFirstActivation();
    EXPECT_TRUE(sequence->done());
    std::vector<std::string> shown{folderQuestion(), kShortcutQuestion, kOutlookQuestion};
    for (int i = 0; i < c.questions; ++i) shown.push_back(storeQuestion);
    EXPECT_EQ(messages.shown, shown);
    EXPECT_EQ(choices, static_cast<int>(c.chooserGives.size()));
    EXPECT_EQ(model->workWithOutlook, c.optionAfter);

    // The next start asks nothing: the folder is there, or the option off.
    start().runOnFirstActivation();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(model->workWithOutlook, c.optionAfter);
  }
  outlook.chooseStoreFolder = nullptr;
}

TEST_F(StartupTest, ASettingsFileThatCannotBeWrittenEndsTheProgramAfterAnErrorBox) {
  struct Case {
    const char* name;
    std::function<void(StartupTest&)> arrange;
    std::vector<std::string> before;  // what was shown before the error box
    std::vector<std::string> calls;
    bool oldFileLeft = false;  // for the next start
  } cases[] = {
      {"at the start", [](StartupTest& t) { t.breakSettings(); }, {}, {"endProgram"}},
      {"when the folder is confirmed",
       [](StartupTest& t) { t.messages.onQuestion = [tp = &t] { tp->breakSettings(); }; },
       {folderQuestion()},
       {"commands off", "endProgram"}},
      {"while an old file is migrated",
       [](StartupTest& t) {
         t.installed();
         WriteFileBytes(t.workingDir / "Tarabuk.ini", W("[Pravidlá]\r\nPočet=1\r\n1=Staré\r\n"));
         t.progress.onRepaint = [tp = &t](ProgressPart part) {
           if (part == ProgressPart::ItemBar) tp->breakSettings();
         };
       },
       {},
       {"commands off", "endProgram"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "cfg");
    fs::create_directories(dir / "cfg");
    fs::remove(workingDir / "Tarabuk.ini");
    c.arrange(*this);
    auto& s = start();
    s.runOnFirstActivation();
    messages.onQuestion = nullptr;
    progress.onRepaint = nullptr;
    EXPECT_FALSE(s.done());
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_FALSE(progress.inFront);
    auto expected = c.before;
    expected.push_back("Chyba: Nastavenia sa nepodarilo uložiť!\r(Unable to write to " + settingsPath.string() +
                       ")\rTarabuk sa ukončí.");
    EXPECT_EQ(messages.shown, expected);
    EXPECT_EQ(fs::exists(workingDir / "Tarabuk.ini"), c.oldFileLeft);
    s.runOnFirstActivation();
    EXPECT_EQ(host.calls, c.calls);
  }
}

// The start-up goes on with every folder of a damaged tree file, warns
// where the file is damaged and where its copy is, and the copy holds the
// file's bytes before the settings dialog first writes the tree back.
TEST_F(StartupTest, ADamagedTreeFileGivesItsFoldersAWarningAndACopyBeforeTheFirstSave) {
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string file;  // UTF-8
    List folders;      // the model's tree in pre-order, a dot a level
    std::string damage;  // the warning's lines about it; none for a whole file
  } cases[] = {
      {"a line too deep in the middle", "Siete\r\n\t\tLinux\r\nHry\r\n", {"Siete", ".Linux", "Hry"},
       "Riadok 2 („Linux“) je o viac ako jednu úroveň hlbšie než riadok pred ním. Priečinok z takého riadku je "
       "zaradený pod priečinok z riadku pred ním.\r"},
      {"a line too deep at the end", "Siete\r\n\tLinux\r\n\t\t\tTlačiarne", {"Siete", ".Linux", "..Tlačiarne"},
       "Riadok 3 („Tlačiarne“) je o viac ako jednu úroveň hlbšie než riadok pred ním. Priečinok z takého riadku "
       "je zaradený pod priečinok z riadku pred ním.\r"},
      {"two blanks a level", "Siete\r\n  Linux\r\n    Tlač\r\n  Hry\r\nMoje\r\n",
       {"Siete", ".Linux", "..Tlač", ".Hry", "Moje"},
       "Riadok 2 („Linux“) je o viac ako jednu úroveň hlbšie než riadok pred ním; takých riadkov je 2. Priečinok "
       "z takého riadku je zaradený pod priečinok z riadku pred ním.\r"},
      {"text after a NUL", std::string("Siete\r\nHry\0Linux\r\n", 18), {"Siete", "Hry"},
       "Na riadku 2 je znak NUL; priečinky za ním sa nenačítali.\r"},
      {"the first line indented", "\tSiete\r\n\tLinux\r\n", {"Siete", ".Linux"}, ""},
      {"a TAB and a blank are a level each", "Siete\r\n\tLinux\r\n \tTlač\r\n", {"Siete", ".Linux", "..Tlač"}, ""},
  };
  const fs::path tree = dir / "TreeView.trv";
  const fs::path copy = dir / "TreeView.trv.poskodeny";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(copy);
    installed();
    const std::string bytes = W(c.file);
    WriteFileBytes(tree, bytes);
    auto& s = start();
    s.runOnFirstActivation();
    EXPECT_TRUE(s.done());
    EXPECT_EQ(host.calls, Steps(false, false));
    List folders;
    model->tree.forEach([&](const FolderNode& node) {
      folders.push_back(std::string(static_cast<std::size_t>(node.depth()), '.') + cp1250ToUtf8(node.text()));
    });
    EXPECT_EQ(folders, c.folders);
    if (c.damage.empty()) {
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_FALSE(fs::exists(copy));
      continue;
    }
    EXPECT_EQ(messages.shown,
              List{"Pozor!: Súbor so stromom priečinkov „" + tree.string() + "“ je poškodený.\r" + c.damage +
                   "Pôvodný súbor je uložený ako „" + copy.string() +
                   "“. Skontrolujte strom v nastaveniach (Program/Nastavenie, záložka Diskusie); pri ich zatvorení "
                   "sa uloží tak, ako je tam zobrazený."});
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(ReadFileBytes(copy), bytes);

    // The settings dialog's close writes what was shown; the copy stays as
    // it was and the next start has nothing to say.
    model->save();
    EXPECT_EQ(ReadFileBytes(copy), bytes);
    EXPECT_EQ(ReadFileBytes(tree), model->tree.toText());
    start().runOnFirstActivation();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(fs::exists(dir / "TreeView.trv.poskodeny-2"));
  }
}

// Permissions do not stop the superuser, so this runs under other users only.
TEST_F(StartupTest, AnOldFileThatCannotBeReadOrDeletedIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  const fs::path old = workingDir / "Tarabuk.ini";
  installed("[Pravidlá]\r\nPočet=1\r\n1=Nové\r\n");

  WriteFileBytes(old, W("[Pravidlá]\r\nPočet=0\r\n"));
  fs::permissions(old, fs::perms::none);
  start().runOnFirstActivation();
  fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("Chyba: Starý súbor nastavení sa nepodarilo prečítať!\r(" + old.string(), 0), 0u);
  EXPECT_EQ(stored("Pravidlá", "Počet"), "1");
  EXPECT_TRUE(fs::exists(old));
  EXPECT_EQ(progress.fronts, 0);

  fs::permissions(workingDir, fs::perms::owner_read | fs::perms::owner_exec);
  start().runOnFirstActivation();
  fs::permissions(workingDir, fs::perms::owner_all);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].rfind("Chyba: Starý súbor nastavení sa nepodarilo vymazať", 0), 0u);
  EXPECT_EQ(stored("Pravidlá", "Počet"), "0");
  EXPECT_FALSE(progress.inFront);
  EXPECT_TRUE(sequence->done());
}

}  // namespace
}  // namespace tarabuk::test
