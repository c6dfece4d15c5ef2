#include "dialogs/settings_editing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/outlook_work.h"
#include "platform/registry_file.h"
#include "settings/ini_file.h"
#include "support/dbx_writer.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;

TEST(SettingsEditingTest, ReplyPrefixesAreUpperCasedWithoutTrailingBlanks) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {" re: ", " RE:"},       // the leading blank stays, the trailing one goes
      {"odp:\t \r", "ODP:"},   // every character up to the blank counts as one
      {"čau ", "ČAU"},         // Slovak letters too
      {"Fw:", "FW:"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyPrefixFromInput(W(c.typed)), W(c.kept)) << c.typed;
}

TEST(SettingsEditingTest, UpdateDaysAreTheLeadingNumberWithinThreeToTen) {
  const struct {
    const char* typed;
    int days;
  } cases[] = {{"50", 10}, {"2", 3}, {"slovo", 3}, {"", 3}, {" 7 ", 7}, {"5 dní", 5}, {"10", 10}, {"-4", 3}};
  for (const auto& c : cases) EXPECT_EQ(UpdateDaysFromInput(W(c.typed)), c.days) << c.typed;
}

TEST(SettingsEditingTest, ButtonStatesFollowSelectionsAndFields) {
  SettingsSelection none;
  EXPECT_EQ(SettingsButtonStates(none), SettingsButtons{});

  SettingsSelection blanks;
  blanks.replyPrefixField = "  ";
  blanks.cutAfterField = " ";  // a lone blank is a cut-after marker
  blanks.dropLineField = " \t";
  blanks.folderNameField = "   ";
  SettingsButtons b = SettingsButtonStates(blanks);
  EXPECT_FALSE(b.addReplyPrefix);
  EXPECT_TRUE(b.addCutAfterMarker);
  EXPECT_FALSE(b.addDropLineMarker);
  EXPECT_FALSE(b.addFolder);

  SettingsSelection lists;
  lists.importFolder = 0;
  lists.replyPrefix = 2;
  lists.folderNameField = "Linux";
  b = SettingsButtonStates(lists);
  EXPECT_TRUE(b.removeImportFolder);
  EXPECT_FALSE(b.addImportFolder);
  EXPECT_TRUE(b.removeReplyPrefix);
  EXPECT_TRUE(b.addFolder);
  EXPECT_FALSE(b.addSubFolder);  // no folder selected
  EXPECT_FALSE(b.removeFolder);
  lists.folderSelected = true;
  b = SettingsButtonStates(lists);
  EXPECT_TRUE(b.addSubFolder);
  EXPECT_TRUE(b.removeFolder);

  // Rules: edit and delete with a selection, down not on the last, up not
  // on the first.
  const struct {
    int rule, count;
    bool edit, down, up;
  } rules[] = {{-1, 3, false, false, false}, {0, 1, true, false, false}, {0, 3, true, true, false},
               {1, 3, true, true, true},     {2, 3, true, false, true}};
  for (const auto& r : rules) {
    SettingsSelection s;
    s.rule = r.rule;
    s.ruleCount = r.count;
    b = SettingsButtonStates(s);
    EXPECT_EQ(b.editRule, r.edit) << r.rule << " of " << r.count;
    EXPECT_EQ(b.deleteRule, r.edit) << r.rule << " of " << r.count;
    EXPECT_EQ(b.moveRuleDown, r.down) << r.rule << " of " << r.count;
    EXPECT_EQ(b.moveRuleUp, r.up) << r.rule << " of " << r.count;
  }
}

struct Fixture {
  test::TempDir dir;
  test::RecordingMessages messages;
  SettingsModel model{dir / "Tarabuk.ini", dir.path()};
  SettingsEditor editor{model, messages};

  std::string treeFile() const { return test::ReadFileBytes(dir / "TreeView.trv"); }
};

TEST(SettingsEditingTest, ListsTakeWhatIsTypedTheirOwnWay) {
  Fixture f;
  f.model.availableFolders = {"Inbox", "konferencia", "Sent"};
  f.editor.addImportFolder(1);
  f.editor.addImportFolder(1);  // now "Sent"
  EXPECT_EQ(f.model.importFolders, (List{"konferencia", "Sent"}));
  EXPECT_EQ(f.model.availableFolders, (List{"Inbox"}));
  f.editor.removeImportFolder(1);
  f.editor.addImportFolder(5);  // out of range: nothing
  EXPECT_EQ(f.model.availableFolders, (List{"Inbox", "Sent"}));

  EXPECT_TRUE(f.editor.addReplyPrefix(" re: "));
  EXPECT_TRUE(f.editor.addReplyPrefix("odp:"));
  EXPECT_TRUE(f.editor.addReplyPrefix(" Re:"));  // the same prefix again is listed again
  EXPECT_FALSE(f.editor.addReplyPrefix(" \t"));
  EXPECT_EQ(f.model.replyPrefixes, (List{" RE:", " RE:", "ODP:"}));

  EXPECT_TRUE(f.editor.addCutAfterMarker("-- "));
  EXPECT_TRUE(f.editor.addCutAfterMarker(" "));
  EXPECT_TRUE(f.editor.addDropLineMarker("> "));
  EXPECT_TRUE(f.editor.addDropLineMarker("A"));
  EXPECT_EQ(f.model.cutAfterMarkers, (List{"-- ", " "}));  // as typed, in the order of adding
  EXPECT_EQ(f.model.dropLineMarkers, (List{">", "A"}));    // without trailing blanks
  f.editor.removeCutAfterMarker(0);
  EXPECT_EQ(f.model.cutAfterMarkers, (List{" "}));
}

TEST(SettingsEditingTest, TreeEditingReachesTheTreeFile) {
  Fixture f;
  FolderNode* a = f.editor.addFolder(nullptr, "A");
  ASSERT_NE(a, nullptr);
  FolderNode* b = f.editor.addSubFolder(*a, "B");
  ASSERT_NE(b, nullptr);
  // With a child selected, a folder goes at the end of its siblings.
  f.editor.addFolder(b, " \tB2");  // leading blanks and TABs would read as levels
  EXPECT_EQ(f.editor.addFolder(nullptr, " \t "), nullptr);
  EXPECT_EQ(f.editor.addSubFolder(*a, "\t"), nullptr);
  f.editor.addFolder(a, "C");  // after the last root
  f.model.save();
  EXPECT_EQ(f.treeFile(), "A\r\n\tB\r\n\tB2\r\nC\r\n");

  // No keeps the branch, Yes removes it whole after one question.
  f.messages.answers = {false, true};
  EXPECT_FALSE(f.editor.removeFolder(*a));
  EXPECT_TRUE(f.editor.removeFolder(*a));
  EXPECT_EQ(f.messages.shown, (List{"Otázka: Odstrániť položku diskusií?", "Otázka: Odstrániť položku diskusií?"}));
  f.model.save();
  EXPECT_EQ(f.treeFile(), "C\r\n");
}

TEST(SettingsEditingTest, ANameThatWouldShowAnotherFoldersDiscussionsIsRefused) {
  Fixture f;
  FolderNode* hardware = f.editor.addFolder(nullptr, W("Hardvér"));
  ASSERT_NE(f.editor.addSubFolder(*hardware, W("Hardvér - tlačiarne laserové")), nullptr);
  const std::string refusal =
      "Pozor!: Názov „Hardvér - tlačiarne atramentové“ sa v prvých 20 znakoch zhoduje s položkou „Hardvér - "
      "tlačiarne laserové“.\rDiskusie si pamätajú len prvých 20 znakov názvu položky a veľké a malé písmená "
      "nerozlišujú, takže by obe položky ukazovali tie isté diskusie.\rZvoľte názov, ktorý sa od ostatných líši už "
      "v prvých 20 znakoch.";
  EXPECT_EQ(f.editor.addSubFolder(*hardware, W("Hardvér - tlačiarne atramentové")), nullptr);
  EXPECT_EQ(f.editor.addFolder(nullptr, W("  Hardvér - tlačiarne atramentové")), nullptr);
  EXPECT_EQ(f.messages.shown, (List{refusal, refusal}));
  f.messages.shown.clear();
  EXPECT_EQ(f.editor.addFolder(nullptr, W("HARDVÉR ")), nullptr);  // letter case and padding aside
  EXPECT_EQ(f.messages.shown.size(), 1u);
  // The same name in another place is the same folder; a difference within
  // 20 characters is another.
  EXPECT_NE(f.editor.addFolder(nullptr, W("Hardvér")), nullptr);
  EXPECT_NE(f.editor.addSubFolder(*hardware, W("Hardvér - tlačiareň")), nullptr);
  f.model.save();
  EXPECT_EQ(cp1250ToUtf8(f.treeFile()),
            "Hardvér\r\n\tHardvér - tlačiarne laserové\r\n\tHardvér - tlačiareň\r\nHardvér\r\n");
}

// A store of two folders named in the registry file.
struct OutlookFixture : Fixture {
  fs::path store = dir / "Store";
  RegistryFile registry{dir / "Tarabuk.reg"};
  OutlookWork outlook{registry, messages};
  std::vector<bool> commandsShown;

  OutlookFixture() {
    fs::create_directories(store);
    test::FolderIndexImage({{1, 0, "Inbox", "Inbox.dbx", 0, {}}, {2, 0, "konferencia", "konferencia.dbx", 0, {}}})
        .save(store / "Folders.DBX");
    outlook.showOutlookCommands = [this](bool shown) { commandsShown.push_back(shown); };
    model.setOutlookStore(&outlook);
  }
};

TEST(SettingsEditingTest, SwitchingTheOptionKeepsWhatTheDialogHolds) {
  OutlookFixture f;
  ASSERT_TRUE(ChooseStoreFolder(f.registry, utf8ToCp1250(f.store.string()), f.messages));
  f.model.reload();
  f.editor.addReplyPrefix("odp:");
  f.editor.addFolder(nullptr, "Linux");
  f.model.conferenceAddress = "list@example.sk";

  f.editor.switchWorkWithOutlook(true, f.outlook);
  EXPECT_TRUE(f.model.workWithOutlook);
  EXPECT_EQ(f.model.replyPrefixes, (List{"ODP:"}));
  EXPECT_EQ(f.model.tree.names(), (List{"Linux"}));
  EXPECT_EQ(f.model.conferenceAddress, "list@example.sk");
  EXPECT_EQ(f.model.availableFolders, (List{"Inbox", "konferencia"}));
  EXPECT_TRUE(f.model.importPageShown);
  EXPECT_EQ(f.model.currentPage, kPageOutlook);
  EXPECT_EQ(f.commandsShown, (std::vector<bool>{true}));
  EXPECT_TRUE(IniFile(f.dir / "Tarabuk.ini").readBool(W("Aplikácia"), W("Pracovať s Outlookom"), false));

  // An import folder chosen with the option on survives switching it off.
  f.editor.addImportFolder(1);
  f.editor.switchWorkWithOutlook(false, f.outlook);
  EXPECT_FALSE(f.model.importPageShown);
  EXPECT_EQ(f.model.currentPage, kPageOutlook);
  f.editor.switchWorkWithOutlook(true, f.outlook);
  EXPECT_EQ(f.model.importFolders, (List{"konferencia"}));
  EXPECT_TRUE(f.messages.shown.empty());
}

TEST(SettingsEditingTest, AStoreFolderNeedsItsFolderIndex) {
  OutlookFixture f;
  const fs::path empty = f.dir / "Empty";
  fs::create_directories(empty);
  for (const fs::path& wrong : {empty, f.dir / "Missing"}) {
    f.messages.shown.clear();
    EXPECT_FALSE(ChooseStoreFolder(f.registry, utf8ToCp1250(wrong.string()), f.messages));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].rfind("Pozor!: V priečinku " + wrong.string() + " nie je súbor folders.dbx.", 0), 0u)
        << f.messages.shown[0];
    EXPECT_EQ(StoreFolderText(f.registry), "");
  }
  f.messages.shown.clear();
  EXPECT_TRUE(ChooseStoreFolder(f.registry, utf8ToCp1250(f.store.string()), f.messages));
  EXPECT_TRUE(f.messages.shown.empty());
  EXPECT_EQ(StoreFolderText(f.registry), utf8ToCp1250(f.store.string()));
  EXPECT_TRUE(f.outlook.folderIndexReadable());
}

}  // namespace
}  // namespace tarabuk
