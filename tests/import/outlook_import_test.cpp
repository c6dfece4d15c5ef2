// Importing from an Outlook Express store, and the Outlook-running check.
#include "import/outlook_import.h"

#include <gtest/gtest.h>

#include "import/outlook_work.h"
#include "store/post_fixture.h"
#include "settings/settings_model.h"
#include "support/dbx_writer.h"
#include "support/recording_ui.h"
#include "util/cp1250.h"
#include "platform/registry_file.h"

namespace tarabuk::test {
namespace {

// Noon UTC of a day as a file time, so the local day is that day in any zone
// within twelve hours of UTC.
std::uint64_t fileTime(int y, int m, int d) {
  const auto day = Date::fromYmd(y, m, d)->dayNumber() - Date::fromYmd(1601, 1, 1)->dayNumber();
  return (static_cast<std::uint64_t>(day) * 86400 + 12 * 3600) * 10000000ull;
}

DbxMessage message(const std::string& from, const std::string& address, const std::string& subject,
                   std::uint64_t time, const std::string& body) {
  DbxMessage m;
  m.senderName = W(from);
  m.senderAddress = address;
  m.subject = W(subject);
  m.receivedTime = time;
  m.text = W("Received: from mail.sk\r\nX-PMFLAGS: 34078848 0\r\n\r\n" + body);
  return m;
}

class OutlookImportTest : public PostTablesTest {
protected:
  void SetUp() override {
    PostTablesTest::SetUp();
    std::filesystem::create_directory(store);
    registry.writeString("\\Software\\Microsoft\\Outlook Express", "Store Root", store.string());
    settingsFile("[Aplikácia]\r\nPracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=1\r\n1=debata\r\n");
    settings.setOutlookStore(&outlook);
    settings.workWithOutlook = true;
    outlook.showOutlookCommands = [&](bool shown) { commandsShown = shown; };
    FolderIndexImage({{1, 0, "Debata", "Debata.dbx", {}, {}}, {2, 0, "Inbox", "Inbox.dbx", {}, {}},
                      {3, 0, "Ine", "Ine.dbx", {}, {}}})
        .save(store / "Folders.dbx");
  }
  void settingsFile(const std::string& utf8) { WriteFileBytes(dir / "Tarabuk.ini", W(utf8)); }
  OutlookImportResult import() {
    OutlookImport run(*unsorted, settings, outlook, messages, progress);
    host.unsorted = unsorted.get();
    run.host = &host;
    return run.run();
  }
  std::vector<std::string> stored(const char* field) {
    std::vector<std::string> out;
    unsorted->setFiltered(false);
    for (unsorted->first(); !unsorted->eof(); unsorted->next())
      out.push_back(cp1250ToUtf8(unsorted->fieldText(field)));
    return out;
  }

  std::filesystem::path store = dir / "store";
  RegistryFile registry{dir / "Tarabuk.reg"};
  SettingsModel settings{dir / "Tarabuk.ini", dir.path()};
  RecordingMessages messages;
  RecordingProgress progress;
  OutlookWork outlook{registry, messages};
  RecordingHost host;
  bool commandsShown = true;
};

TEST_F(OutlookImportTest, ControlCharactersInTheStoreBecomeBlanks) {
  MessageFileImage({message("Ján\tNovák", "jan@x.sk\r\n", "Tlač\r\nfaktúr", fileTime(2003, 1, 12), "ahoj\r\n")})
      .save(store / "Debata.dbx");
  ASSERT_TRUE(import().completed);
  EXPECT_EQ(stored("OD"), std::vector<std::string>{"Ján Novák"});
  EXPECT_EQ(stored("REPLY_TO"), std::vector<std::string>{"jan@x.sk"});
  EXPECT_EQ(stored("VEC"), std::vector<std::string>{"Tlač  faktúr"});
}

TEST_F(OutlookImportTest, StoresTheMessagesOfTheChosenFoldersOnce) {
  MessageFileImage({message("Ján Novák", "jan@x.sk", "Re: Otázka", fileTime(2003, 1, 12), "ahoj\r\n"),
                    message("Eva", "eva@x.sk", "Tlač", fileTime(2003, 1, 13), "prvý riadok\r\ndruhý\r\n"),
                    message("O'Brien", "ob@x.ie", "it's", fileTime(2003, 1, 14), "x\r\n")})
      .save(store / "Debata.dbx");
  MessageFileImage({message("Iný", "i@x.sk", "Inbox", fileTime(2003, 1, 12), "nie\r\n")}).save(store / "Inbox.dbx");
  auto r = import();
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(r.stored, 3);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Otázka: Idú sa načítavať príspevky z Outlooku.\r\rChcete pokračovať?"});
  EXPECT_EQ(stored("VEC"), (std::vector<std::string>{"RE: Otázka", "Tlač", "it\"s"}));
  EXPECT_EQ(stored("OD"), (std::vector<std::string>{"Ján Novák", "Eva", "O\"Brien"}));
  EXPECT_EQ(stored("SPRAVA"), (std::vector<std::string>{"Ahoj\r\n", "Prvý riadok\r\ndruhý\r\n", "X\r\n"}));
  unsorted->first();
  EXPECT_EQ(unsorted->fieldDateText("DATUM"), "12.1.2003");
  EXPECT_EQ(unsorted->filterText(), "(VEC<>'RE: *') AND not (REPLY_TO='*')");
  // One import folder: only the item bar moves.
  EXPECT_FALSE(progress.overall.visible);
  EXPECT_TRUE(progress.item.visible);
  EXPECT_FALSE(progress.inFront);
  r = import();
  EXPECT_EQ(r.stored, 0);
  EXPECT_EQ(r.duplicates, 3);
}

TEST_F(OutlookImportTest, BodiesAreDecodedAsTheirHeaderSays) {
  DbxMessage m = message("Eva", "eva@x.sk", "Tlač", fileTime(2003, 1, 13), "");
  m.text = "Received: from mail.sk\r\nContent-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\nxI5ha3VqZW0gemEgcmFkdS4NCg==\r\n";
  MessageFileImage({m}).save(store / "Debata.dbx");
  ASSERT_EQ(import().stored, 1);
  EXPECT_EQ(stored("SPRAVA"), std::vector<std::string>{"Ďakujem za radu.\r\n"});
}

TEST_F(OutlookImportTest, NothingToDoWithoutFoldersOrWhenTheUserSaysNo) {
  settingsFile("[Aplikácia]\r\nPracovať s Outlookom=1\r\n");
  EXPECT_FALSE(import().completed);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Tarabuk: Pred načítaním príspevkov treba v nastaveniach "
                                                     "programu definovať priečinky Outlooku."});
  EXPECT_EQ(host.count("openSettings"), 1);
  settingsFile("[Aplikácia]\r\nPracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=1\r\n1=Debata\r\n");
  messages.answers = {false};
  EXPECT_FALSE(import().completed);
  EXPECT_EQ(progress.fronts, 0);
}

TEST_F(OutlookImportTest, SeveralFoldersShowTheOverallBarAndAFolderOfOneMessageFillsItsShare) {
  settingsFile("[Aplikácia]\r\nPracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=2\r\n1=Debata\r\n2=ine\r\n");
  MessageFileImage({message("a", "a@x", "jedna", fileTime(2003, 1, 12), "t\r\n")}).save(store / "Debata.dbx");
  MessageFileImage({message("b", "b@x", "dve", fileTime(2003, 1, 12), "t\r\n"),
                    message("c", "c@x", "tri", fileTime(2003, 1, 12), "t\r\n")})
      .save(store / "Ine.dbx");
  const auto r = import();
  EXPECT_EQ(r.stored, 3);
  EXPECT_TRUE(progress.overall.visible);
  EXPECT_EQ(progress.overall.position, 100);
  for (const auto& s : progress.repaints) EXPECT_LE(s.overall.position, 100);
}

TEST_F(OutlookImportTest, MessagesWithoutATimeAreLeftOutAndTextImportDuplicatesAreRecognised) {
  add(*unsorted, {"Eva", "eva@x.sk", "13.1.2003", "Tlač", "z textového exportu"});
  MessageFileImage({message("Bez času", "b@x", "x", 0, "t\r\n"),
                    message("Eva", "eva@x.sk", "TLAČ", fileTime(2003, 1, 13), "iný text\r\n")})
      .save(store / "Debata.dbx");
  const auto r = import();
  EXPECT_EQ(r.stored, 0);
  EXPECT_EQ(r.duplicates, 1);
  EXPECT_EQ(r.withoutDate, 1);
  EXPECT_EQ(messages.shown.back(), "Správa: Počet príspevkov bez čitateľného dátumu, ktoré neboli načítané: 1.");
}

TEST_F(OutlookImportTest, AnUnreadableFolderIndexEndsWithAWarning) {
  MessageFileImage({message("a", "a@x", "x", fileTime(2003, 1, 12), "t\r\n")}).save(store / "Debata.dbx");
  // The folder index disappears after the check of the reload has passed.
  struct Vanishing : RecordingMessages {
    std::filesystem::path file;
    bool question(const std::string& text) override {
      std::filesystem::remove(file);
      return RecordingMessages::question(text);
    }
  } vanishing;
  vanishing.file = store / "Folders.dbx";
  OutlookImport run(*unsorted, settings, outlook, vanishing, progress);
  EXPECT_FALSE(run.run().completed);
  EXPECT_EQ(vanishing.shown.back(), "Pozor!: Zoznam priečinkov Outlooku sa nepodarilo prečítať. Outlook je asi "
                                    "zapnutý; zatvorte ho a načítajte príspevky znova.");
  EXPECT_FALSE(progress.inFront);
  EXPECT_EQ(unsorted->recordCount(), 0);
}

// A chosen folder whose file cannot be read is named, with why; the
// folders beside it are read all the same.
TEST_F(OutlookImportTest, ADamagedFolderFileIsNamedWithItsReason) {
  settingsFile("[Aplikácia]\r\nPracovať s Outlookom=1\r\n[Priečinky]\r\nPočet=2\r\n1=debata\r\n2=Inbox\r\n");
  const DbxImage good = MessageFileImage({message("Eva", "eva@x.sk", "Tlač", fileTime(2003, 1, 13), "ahoj\r\n")});
  good.save(store / "Inbox.dbx");
  std::string countsOne = good.bytes;
  PutU32(countsOne, 228, 0);  // the tree's root gone: one message counted, none reachable
  PutU32(countsOne, 48, 0);
  const struct {
    const char* why;
    std::function<void()> damage;
    std::string reason;
  } cases[] = {
      {"cut short", [&] { WriteFileBytes(store / "Debata.dbx", good.bytes.substr(0, 300)); }, "súbor je skrátený (300 bajtov)"},
      {"empty", [&] { WriteFileBytes(store / "Debata.dbx", ""); }, "súbor je prázdny"},
      {"a folder", [&] { std::filesystem::create_directory(store / "Debata.dbx"); }, "na mieste súboru je priečinok"},
      {"any bytes", [&] { WriteFileBytes(store / "Debata.dbx", std::string(20000, 'x')); }, "nie je to súbor Outlook Expressu"},
      {"its records lost", [&] { WriteFileBytes(store / "Debata.dbx", countsOne); },
       "súbor je poškodený: uvádza 1 záznamov, nedá sa prečítať žiadny"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove_all(store / "Debata.dbx");
    c.damage();
    messages.shown.clear();
    const auto r = import();
    EXPECT_FALSE(r.completed);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), "Chyba: Niektoré priečinky Outlooku sa nepodarilo prečítať; ich príspevky nie sú "
                                     "načítané:\r" + (store / "Debata.dbx").string() + ": " + c.reason);
  }
  EXPECT_EQ(stored("VEC"), std::vector<std::string>{"Tlač"});
}

TEST_F(OutlookImportTest, ADamagedFolderIndexIsNamedNotAskedToBeDefined) {
  settingsFile("[Aplikácia]\r\nPracovať s Outlookom=1\r\n");
  WriteFileBytes(store / "Folders.dbx", std::string(9000, '\x5A'));
  const auto r = import();
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(host.count("openSettings"), 0);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back(), "Chyba: Zoznam priečinkov Outlooku sa nedá prečítať: nie je to súbor Outlook "
                                   "Expressu.\r(" + (store / "Folders.dbx").string() + ")");
}

TEST(CleanMessageText, CutsAtTheMarkedHeaderLines) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Received: x\r\nX-PMFLAGS: 1\r\n\r\nahoj\r\n", "ahoj\r\n"},
      {"Received: x\r\nX-Orcpt: a\r\nX-PMFLAGS: 1\r\n\r\n\r\nahoj", "ahoj"},
      {"From: a\r\nSubject: b\r\n\r\ntext", "Subject: b\r\n\r\ntext"},
      {"bez konca riadku", "ez konca riadku"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanMessageText(in), out) << in;
}

class OutlookRunningCheckTest : public OutlookImportTest {};

TEST_F(OutlookRunningCheckTest, WarnsThenAsksUntilTheIndexCanBeRead) {
  std::filesystem::rename(store / "Folders.dbx", store / "hidden");
  struct Closing : RecordingMessages {
    std::filesystem::path from, to;
    bool question(const std::string& text) override {
      std::filesystem::rename(from, to);  // the user closed Outlook meanwhile
      RecordingMessages::question(text);
      return false;
    }
  } closing;
  closing.from = store / "hidden";
  closing.to = store / "Folders.dbx";
  OutlookWork work(registry, closing);
  work.runningCheck(settings);
  ASSERT_EQ(closing.shown.size(), 2u);
  EXPECT_EQ(closing.shown[0], "Pozor!: Outlook je zapnutý!\rNepokračujte v práci s Tarabukom skôr, ako Outlook vypnete!");
  EXPECT_EQ(closing.shown[1].rfind("Otázka: Pokiaľ ste si istý, že Outlook nemáte zapnutý", 0), 0u);
  EXPECT_TRUE(settings.workWithOutlook);
}

TEST_F(OutlookRunningCheckTest, GivingUpSwitchesTheOptionOffAndHidesTheCommands) {
  std::filesystem::remove(store / "Folders.dbx");
  messages.answers = {true};
  outlook.runningCheck(settings);
  EXPECT_FALSE(settings.workWithOutlook);
  EXPECT_FALSE(commandsShown);
  EXPECT_FALSE(settings.settingsFile().readBool(Keys().applicationSection, Keys().workWithOutlookKey, true));
  EXPECT_EQ(settings.currentPage, kPageOutlook);
  // With the option off the check does nothing.
  messages.shown.clear();
  outlook.runningCheck(settings);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(OutlookRunningCheckTest, ApplyingTheOptionOnShowsTheCommandsAndListsTheFolders) {
  commandsShown = false;
  outlook.apply(settings);
  EXPECT_TRUE(commandsShown);
  EXPECT_TRUE(settings.importPageShown);
  EXPECT_EQ(settings.currentPage, kPageOutlook);
  EXPECT_EQ(settings.importFolders, std::vector<std::string>{"debata"});
  EXPECT_EQ(settings.availableFolders.size(), 2u);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace tarabuk::test
