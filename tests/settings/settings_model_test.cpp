#include "settings/settings_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using List = std::vector<std::string>;

// Stands in for the store and calls back into the model from within reload, so the model has to
// cope with a reload nested in its own.
class FakeOutlook : public OutlookStore {
 public:
  // No value means that the store cannot be read, which differs from a readable store with an
  // empty list.
  std::optional<List> folders;
  // Stands for the user giving up working with Outlook in the check: the
  // option is switched off and applied, as the start-up side does it.
  bool giveUp = false;
  int checks = 0;

  std::optional<List> folderNames() override { return folders; }
  void runningCheck(SettingsModel& model) override {
    // Counted before the early return, so checks with the option off count too.
    ++checks;
    // This also ends the recursion: the reload below runs the check again, but by then the option
    // is off and the nested call returns here.
    if (!model.workWithOutlook || !giveUp) return;
    model.storeWorkWithOutlook(false);
    model.reload();
    // Set after the nested reload, because a reload chooses the current page itself.
    model.currentPage = kPageOutlook;
  }
};

// The order of the members matters, as ini is built from dir. Models keep working with the address
// of outlook, so the fixture must outlive them.
struct Fixture {
  TempDir dir;
  fs::path ini = dir / "Tarabuk.ini";
  FakeOutlook outlook;

  SettingsModel model() { return SettingsModel(ini, dir.path(), &outlook); }
  void write(const std::string& utf8) { WriteFileBytes(ini, W(utf8)); }
  std::string file() const { return cp1250ToUtf8(ReadFileBytes(ini)); }
};

// Compares what the two files store. workWithOutlook, the available folders and the page state are
// left out, since reload does not read them from the files.
void ExpectSameSettings(const SettingsModel& a, const SettingsModel& b) {
  EXPECT_EQ(a.importFolders, b.importFolders);
  EXPECT_EQ(a.replyPrefixes, b.replyPrefixes);
  EXPECT_EQ(a.cutAfterMarkers, b.cutAfterMarkers);
  EXPECT_EQ(a.dropLineMarkers, b.dropLineMarkers);
  EXPECT_EQ(a.rules, b.rules);
  EXPECT_EQ(a.updateDays, b.updateDays);
  EXPECT_EQ(a.updateEverything, b.updateEverything);
  EXPECT_EQ(a.conferenceName, b.conferenceName);
  EXPECT_EQ(a.conferenceAddress, b.conferenceAddress);
  EXPECT_EQ(a.ownName, b.ownName);
  EXPECT_EQ(a.ownAddress, b.ownAddress);
  EXPECT_EQ(a.signature, b.signature);
  EXPECT_TRUE(a.tree == b.tree);
}

TEST(SettingsModel, InitialValuesAndTheFirstStart) {
  Fixture f;
  SettingsModel m = f.model();
  EXPECT_FALSE(m.workWithOutlook);
  EXPECT_EQ(m.updateDays, 3);
  EXPECT_FALSE(m.updateEverything);
  EXPECT_TRUE(m.rules.empty());
  EXPECT_TRUE(m.tree.empty());

  m.reload();  // no settings file, no tree file
  EXPECT_TRUE(m.rules.empty());
  EXPECT_TRUE(m.replyPrefixes.empty());
  EXPECT_TRUE(m.importFolders.empty());
  EXPECT_TRUE(m.signature.empty());
  EXPECT_EQ(m.updateDays, 3);
  EXPECT_TRUE(m.updateEverything);  // the default of "všetko"
  EXPECT_FALSE(m.importPageShown);
  // With the option off the import page is hidden, so the reply prefixes come first.
  EXPECT_EQ(m.currentPage, kPageReplyPrefixes);
  EXPECT_EQ(f.outlook.checks, 1);
  // A reload by itself writes nothing.
  EXPECT_FALSE(fs::exists(f.ini));
}

TEST(SettingsModel, WhatTheProgramWritesReadsBackIdentically) {
  Fixture f;
  f.outlook.folders = List{"Inbox", "konferencia", W("Odoslaná pošta")};
  SettingsModel m = f.model();
  m.workWithOutlook = true;
  m.reload();
  m.importFolders = {"Inbox", "konferencia"};
  // Given in sorted order, repeats included, because reload sorts this list and the comparison
  // would otherwise fail.
  m.replyPrefixes = {" RE:", "AW:", "ODP:", "ODP:"};
  m.cutAfterMarkers = {" ", "-- ", "\"citát\""};
  m.dropLineMarkers = {">", W("Pôvodná správa")};
  m.rules = {{"Linux", true}, {" s medzerou", false}, {"", true}, {W("Žiadosti"), false}};
  m.updateDays = 7;
  m.updateEverything = false;
  m.conferenceName = W("Slovenská konferencia");
  m.conferenceAddress = "konf@example.org";
  m.ownName = W("Ján Novák");
  m.ownAddress = "jan@example.org";
  // The hard cases are text that looks like an escape and empty lines. Without doubled
  // backslashes, the "\n" in "C:\temp\new" would come back as a line break and split that line in
  // two. The last, empty line must survive as well.
  m.signature = {"S pozdravom", "", "  Jan \\ \"Novak\" \\n", "C:\\temp\\new", ""};
  FolderNode& a = m.tree.addRoot("A");
  m.tree.addChild(a, "B");
  m.tree.addRoot(W("Čítanie"));
  m.save();
  const std::string firstBytes = ReadFileBytes(f.ini);

  SettingsModel back = f.model();
  back.workWithOutlook = true;
  back.reload();
  ExpectSameSettings(back, m);
  // The available folders are those of the store minus the chosen ones.
  EXPECT_EQ(back.availableFolders, List{W("Odoslaná pošta")});

  // Saving what was read changes nothing in the file.
  back.save();
  EXPECT_EQ(ReadFileBytes(f.ini), firstBytes);
}

TEST(SettingsModel, StoredFormOfReplyPrefixesAndTheSignature) {
  Fixture f;
  SettingsModel m = f.model();
  m.replyPrefixes = {" RE:"};
  m.signature = {"a\\b", "", "c"};
  m.save();
  const std::string file = f.file();
  // The prefix is stored in quotes, without which reading would drop its leading blank.
  EXPECT_NE(file.find("[Detekcia odpovede]\r\nPočet=1\r\n1=\" RE:\"\r\n"), std::string::npos);
  // Lines are joined by the two characters \n and real backslashes are doubled. The three lines
  // a\b, an empty one and c therefore become a\\b\n\nc, with two separators in a row for the empty
  // line.
  EXPECT_NE(file.find("Môj podpis=\"a\\\\b\\n\\nc\"\r\n"), std::string::npos);
}

TEST(SettingsModel, ReloadReadsAHandWrittenFile) {
  Fixture f;
  f.write(
      "[Detekcia odpovede]\r\nPočet=3\r\n1=\"ODP:\"\r\n2=\" re:\"\r\n3=AW:\r\n"
      "[Pravidlá]\r\nPočet=3\r\n1=Linux\r\nChecked 1=0\r\n2=Hry\r\n3=Iné\r\nChecked 3=5\r\n"
      "[Odstrániť všetko za]\r\nPočet=2\r\n2=druhý\r\n"
      "[Ja]\r\nMôj podpis=prvý\\nC:\\temp\r\n");
  SettingsModel m = f.model();
  m.reload();
  // The file has ODP:, re:, AW: in this order; the list is sorted, and the blank puts " re:"
  // first. The rules below keep the order of the file.
  EXPECT_EQ(m.replyPrefixes, (List{" re:", "AW:", "ODP:"}));
  // Stops the test on a wrong count, because the next lines index up to 2.
  ASSERT_EQ(m.rules.size(), 3u);
  EXPECT_EQ(m.rules[0], (SortingRule{"Linux", false}));
  EXPECT_EQ(m.rules[1], (SortingRule{"Hry", true}));  // "Checked 2" missing
  EXPECT_EQ(m.rules[2], (SortingRule{W("Iné"), true}));
  EXPECT_EQ(m.cutAfterMarkers, (List{"", W("druhý")}));  // key 1 missing
  // An escape the program does not write stays as it is.
  EXPECT_EQ(m.signature, (List{W("prvý"), "C:\\temp"}));
}

// Values are held between 3 and 10: 20 comes down to 10, while 1 and -4 go up to 3. Text that is
// no number gives the default, 3.
TEST(SettingsModel, UpdateDaysAreBroughtIntoRange) {
  struct Case {
    const char* stored;
    int days;
  } cases[] = {{"20", 10}, {"1", 3}, {"slovo", 3}, {"0x5", 5}, {"-4", 3}, {"10", 10}, {"3", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Fixture f;
    // The key všetko is stored as 0 because its default is true, so a false result proves that it
    // was read.
    f.write(std::string("[Aktualizácia diskusií]\r\nmladších ako=") + c.stored + "\r\nvšetko=0\r\n");
    SettingsModel m = f.model();
    m.reload();
    EXPECT_EQ(m.updateDays, c.days);
    EXPECT_FALSE(m.updateEverything);
  }
}

// Počet alone decides how many keys are read. After the second save it is 3, so the old keys 4 and
// 5 stay in the file without coming back into the list.
TEST(SettingsModel, AShorterListLeavesTheKeysAboveItsCount) {
  Fixture f;
  SettingsModel m = f.model();
  m.dropLineMarkers = {"1", "2", "3", "4", "5"};
  m.save();
  m.dropLineMarkers = {"a", "b", "c"};
  m.save();
  EXPECT_NE(f.file().find("[Odstrániť riadok za]\r\nPočet=3\r\n1=a\r\n2=b\r\n3=c\r\n4=4\r\n5=5\r\n"),
            std::string::npos);
  SettingsModel back = f.model();
  back.reload();
  EXPECT_EQ(back.dropLineMarkers, (List{"a", "b", "c"}));
}

// Names match the store without regard to letter case, so KONFERENCIA finds konferencia and is no
// longer offered as available. The result is sorted, which puts Inbox in front although it is
// third in the file.
TEST(SettingsModel, ImportFoldersAgainstTheStore) {
  Fixture f;
  f.write("[Priečinky]\r\nPočet=3\r\n1=KONFERENCIA\r\n2=Zmazané\r\n3=Inbox\r\n");
  f.outlook.folders = List{"Sent", "Inbox", "konferencia"};
  SettingsModel m = f.model();
  m.workWithOutlook = true;
  m.reload();
  EXPECT_TRUE(m.importPageShown);
  EXPECT_EQ(m.currentPage, kPageImport);
  // The stored spelling is kept; a folder the store no longer has is dropped.
  EXPECT_EQ(m.importFolders, (List{"Inbox", "KONFERENCIA"}));
  EXPECT_EQ(m.availableFolders, List{"Sent"});

  m.save();
  // The last line is left from the longer old list; with Počet=2 it is not read.
  EXPECT_NE(f.file().find("[Priečinky]\r\nPočet=2\r\n1=Inbox\r\n2=KONFERENCIA\r\n3=Inbox\r\n"),
            std::string::npos);
}

// An empty list here means that the folders were not loaded, not that the user chose none. Saving
// it would wipe the stored choice, so save has to leave this section alone.
TEST(SettingsModel, StoredImportFoldersSurviveWhileTheyCannotBeChecked) {
  const std::string stored = "[Priečinky]\r\nPočet=1\r\n1=konferencia\r\n";
  struct Case {
    const char* name;
    bool option;
    std::optional<List> store;
  } cases[] = {
      {"option off", false, List{"konferencia"}},
      {"store not readable", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.write(stored);
    f.outlook.folders = c.store;
    SettingsModel m = f.model();
    m.workWithOutlook = c.option;
    m.reload();
    EXPECT_TRUE(m.importFolders.empty());
    m.save();
    // Position 0 shows that the section is unchanged at the start of the file, with the other
    // sections added behind it.
    EXPECT_EQ(f.file().find(stored), 0u) << f.file();
  }
}

// Here the first reload did load the list. The second finds the store unreadable, keeps the chosen
// folders and empties only the list of available ones, so a later save still writes the choice.
TEST(SettingsModel, ImportFoldersStayWhenTheStoreCannotBeListedAgain) {
  Fixture f;
  f.write("[Priečinky]\r\nPočet=1\r\n1=konferencia\r\n");
  f.outlook.folders = List{"konferencia", "Inbox"};
  SettingsModel m = f.model();
  m.workWithOutlook = true;
  m.reload();
  f.outlook.folders.reset();
  m.reload();
  EXPECT_EQ(m.importFolders, List{"konferencia"});
  EXPECT_TRUE(m.availableFolders.empty());
  m.save();
  EXPECT_NE(f.file().find("[Priečinky]\r\nPočet=1\r\n1=konferencia\r\n"), std::string::npos);
}

TEST(SettingsModel, TheCheckSwitchingTheOptionOffReloadsOnceMore) {
  Fixture f;
  f.outlook.giveUp = true;
  f.outlook.folders = List{"Inbox"};
  SettingsModel m = f.model();
  m.workWithOutlook = true;
  m.reload();
  EXPECT_FALSE(m.workWithOutlook);
  EXPECT_FALSE(m.importPageShown);
  // The page chosen in the check must last, so the outer reload may not set it again after the
  // check returns.
  EXPECT_EQ(m.currentPage, kPageOutlook);
  EXPECT_TRUE(m.availableFolders.empty());
  // The outer reload makes the first check, which switches the option off; the reload inside it
  // makes the second, which returns at once.
  EXPECT_EQ(f.outlook.checks, 2);
  EXPECT_NE(f.file().find("[Aplikácia]\r\nPracovať s Outlookom=0\r\n"), std::string::npos);
}

TEST(SettingsModel, TheTreeFile) {
  Fixture f;
  SettingsModel m = f.model();
  m.tree.addRoot("kept");
  m.reload();  // no tree file: the tree stays
  EXPECT_EQ(m.tree.names(), List{"kept"});

  m.tree.clear();
  m.save();
  EXPECT_TRUE(fs::exists(f.dir / "TreeView.trv"));
  EXPECT_EQ(fs::file_size(f.dir / "TreeView.trv"), 0u);

  // A damaged file gives every folder, and the save keeps it as a copy.
  WriteFileBytes(f.dir / "TreeView.trv", "A\r\n\tB\r\n\t\t\tC\r\nD\r\n");
  m.reload();
  EXPECT_EQ(m.tree.names(), (List{"A", "B", "C", "D"}));
  m.save();
  EXPECT_EQ(ReadFileBytes(f.dir / "TreeView.trv.poskodeny"), "A\r\n\tB\r\n\t\t\tC\r\nD\r\n");
}

TEST(SettingsModel, ARefusedWriteStopsTheSave) {
  Fixture f;
  fs::create_directory(f.ini);  // a folder where the file should be
  SettingsModel m = f.model();
  m.rules = {{"Linux", true}};
  try {
    m.save();
    FAIL() << "no error";
  } catch (const IniFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + f.ini.string());
  }
  // The settings file is written before the tree file, so a refused write leaves no tree file
  // behind.
  EXPECT_FALSE(fs::exists(f.dir / "TreeView.trv"));
  EXPECT_THROW(m.storeWorkWithOutlook(true), IniFileError);
}

TEST(SettingsModel, StoreWorkWithOutlookWritesAtOnce) {
  Fixture f;
  SettingsModel m = f.model();
  m.storeWorkWithOutlook(true);
  EXPECT_TRUE(m.workWithOutlook);
  // Nothing but this one key is written; the other settings wait for save.
  EXPECT_EQ(f.file(), "[Aplikácia]\r\nPracovať s Outlookom=1\r\n");
  // The reload never reads the option back.
  f.write("[Aplikácia]\r\nPracovať s Outlookom=0\r\n");
  m.reload();
  EXPECT_TRUE(m.workWithOutlook);
}

// Each item takes two quotes. 127 items make 254, but 128 make 256, which the decoder counts as 0,
// so the list would come back empty.
TEST(SettingsModel, ReportsTheCommaTextLimit) {
  EXPECT_TRUE(SettingsModel::keywordsFit(List(127, "x")));
  EXPECT_FALSE(SettingsModel::keywordsFit(List(128, "x")));
}

// The count comes from the file and sets the length of the list, so without a cap a damaged number
// would ask for billions of entries. The cap of 100000 holds for decimal and hexadecimal counts
// alike, and missing keys up to it still yield entries.
TEST(SettingsModel, AnAbsurdCountInADamagedFileIsCapped) {
  Fixture f;
  f.write("[Pravidlá]\r\nPočet=2000000000\r\n1=prvé\r\n[Detekcia odpovede]\r\nPočet=0x7FFFFFFF\r\n");
  SettingsModel m = f.model();
  m.reload();
  ASSERT_EQ(m.rules.size(), 100000u);
  EXPECT_EQ(m.rules[0].name, W("prvé"));
  EXPECT_EQ(m.replyPrefixes.size(), 100000u);
}

}  // namespace
}  // namespace tarabuk
