// Removing a folder in the settings dialog: the question says what becomes
// of its discussions and rules, and the discussions move when the tree is
// stored, never leaving the stored tree behind them.
#include "dialogs/folder_removal_editing.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/settings_editing.h"
#include "discussions/folder_discussions.h"
#include "settings/folder_names.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

using List = std::vector<std::string>;

// Discussions counted per stored folder name; moves recorded in UTF-8.
struct Discussions : FolderDiscussions {
  std::map<std::string, int> held;
  List moves;
  std::function<void(const std::string& from)> beforeMove;

  int count(const std::string& folder) override {
    int n = 0;
    for (const auto& [name, k] : held)
      if (SameStoredFolder(name, folder)) n += k;
    return n;
  }
  void move(const std::string& from, const std::string& to) override {
    if (beforeMove) beforeMove(from);
    moves.push_back(cp1250ToUtf8(from) + " > " + cp1250ToUtf8(to));
    const int n = count(from);
    std::erase_if(held, [&](const auto& e) { return SameStoredFolder(e.first, from); });
    held[to] += n;
  }
};

// Hardvér (5) with Tlačiarne (290) and its Laserové (3), and Monitory (1);
// Siete (0). Rules: Tlač into Tlačiarne, Staré (off) into Tlačiarne, Lasery
// into "laserové", Siete into Siete.
struct Fixture {
  test::TempDir dir;
  test::RecordingMessages messages;
  SettingsModel model{dir / "Tarabuk.ini", dir.path()};
  Discussions discussions;
  SettingsEditor editor{model, messages};

  Fixture() {
    test::WriteFileBytes(dir / "Tarabuk.ini",
                         W("[Pravidlá]\r\nPočet=4\r\n1=Tlač\r\nTreeView 1=Tlačiarne\r\n2=Staré\r\nChecked 2=0\r\n"
                           "TreeView 2=Tlačiarne\r\n3=Lasery\r\nTreeView 3=laserové\r\n4=Siete\r\nTreeView 4=Siete\r\n"));
    test::WriteFileBytes(dir / "TreeView.trv", W("Hardvér\r\n\tTlačiarne\r\n\t\tLaserové\r\n\tMonitory\r\nSiete\r\n"));
    model.reload();
    discussions.held = {{W("Hardvér"), 5}, {W("Tlačiarne"), 290}, {W("Laserové"), 3}, {W("Monitory"), 1}};
    editor.setFolderDiscussions(&discussions);
  }
  FolderNode& node(const char* utf8) {
    FolderNode* found = nullptr;
    model.tree.forEach([&](const FolderNode& n) {
      if (n.text() == W(utf8)) found = const_cast<FolderNode*>(&n);
    });
    if (found == nullptr) throw std::logic_error(utf8);
    return *found;
  }
  std::string treeFile() const { return cp1250ToUtf8(test::ReadFileBytes(dir / "TreeView.trv")); }
  std::vector<bool> enabled() const {
    std::vector<bool> out;
    for (const auto& r : model.rules) out.push_back(r.enabled);
    return out;
  }
};

TEST(FolderRemovalTest, TheQuestionSaysWhereTheDiscussionsGoAndWhichRulesStop) {
  const struct {
    const char* folder;
    const char* question;
  } cases[] = {
      {"Tlačiarne",
       "Odstrániť položku diskusií „Tlačiarne“?\r\rPoložka a jej podpoložky obsahujú 293 diskusií. Presunú sa do "
       "položky „Hardvér“.\rPravidlo „Tlač“, ktoré zaraďuje otázky do položky „Tlačiarne“, sa vypne.\rPravidlo "
       "„Lasery“, ktoré zaraďuje otázky do položky „laserové“, sa vypne."},
      {"Laserové",
       "Odstrániť položku diskusií „Laserové“?\r\rPoložka obsahuje 3 diskusie. Presunú sa do položky „Tlačiarne“."
       "\rPravidlo „Lasery“, ktoré zaraďuje otázky do položky „laserové“, sa vypne."},
      {"Monitory", "Odstrániť položku diskusií „Monitory“?\r\rPoložka obsahuje 1 diskusiu. Presunie sa do položky "
                   "„Hardvér“."},
      // A root's go to the root before it, the first root's to the one after.
      {"Siete", "Odstrániť položku diskusií „Siete“?\r\rPravidlo „Siete“, ktoré zaraďuje otázky do položky „Siete“, "
                "sa vypne."},
      {"Hardvér",
       "Odstrániť položku diskusií „Hardvér“?\r\rPoložka a jej podpoložky obsahujú 299 diskusií. Presunú sa do "
       "položky „Siete“.\rPravidlo „Tlač“, ktoré zaraďuje otázky do položky „Tlačiarne“, sa vypne.\rPravidlo "
       "„Lasery“, ktoré zaraďuje otázky do položky „laserové“, sa vypne."},
  };
  Fixture f;
  for (const auto& c : cases) {
    f.messages.shown.clear();
    f.messages.answers = {false};
    EXPECT_FALSE(f.editor.removeFolder(f.node(c.folder)));
    EXPECT_EQ(f.messages.shown, List{std::string("Otázka: ") + c.question});
  }
  // No changes nothing.
  EXPECT_EQ(f.enabled(), (std::vector<bool>{true, false, true, true}));
  f.editor.save();
  EXPECT_EQ(f.discussions.moves, List{});

  // A folder named again elsewhere keeps its discussions in sight there.
  f.editor.addFolder(nullptr, W("Monitory"));
  f.messages.shown.clear();
  EXPECT_TRUE(f.editor.removeFolder(*f.node("Hardvér").children()[1]));
  EXPECT_EQ(f.messages.shown, List{"Otázka: Odstrániť položku diskusií?"});
}

TEST(FolderRemovalTest, TheOnlyRootLeavesItsDiscussionsToTheAllDiscussionsNode) {
  Fixture f;
  FolderTree single;
  single.addRoot(W("Hry"));
  f.model.tree = single;
  f.discussions.held = {{W("Hry"), 2}};
  f.messages.answers = {true};
  EXPECT_TRUE(f.editor.removeFolder(*f.model.tree.roots()[0]));
  EXPECT_EQ(f.messages.shown, List{"Otázka: Odstrániť položku diskusií „Hry“?\r\rPoložka obsahuje 2 diskusie. Potom "
                                   "ich nájdete už len v položke „Diskusie“ a pri hľadaní."});
  f.editor.save();
  EXPECT_EQ(f.discussions.moves, List{});
  EXPECT_EQ(f.treeFile(), "");
}

TEST(FolderRemovalTest, DiscussionsMoveWhenTheTreeIsStoredAndNeverOutOfIt) {
  Fixture f;
  f.messages.answers = {true};
  ASSERT_TRUE(f.editor.removeFolder(f.node("Tlačiarne")));
  EXPECT_EQ(f.enabled(), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(f.discussions.moves, List{});  // nothing before the dialog stores the tree

  // Whenever a kill stops the moves, the tree file holds the folder each
  // discussion is under.
  List filesAtMoves;
  f.discussions.beforeMove = [&](const std::string&) { filesAtMoves.push_back(f.treeFile()); };
  f.editor.save();
  EXPECT_EQ(f.discussions.moves, (List{"Tlačiarne > Hardvér", "Laserové > Hardvér"}));
  const std::string interim = "Hardvér\r\n\tMonitory\r\nSiete\r\nTlačiarne\r\nLaserové\r\n";
  EXPECT_EQ(filesAtMoves, (List{interim, interim}));
  EXPECT_EQ(f.treeFile(), "Hardvér\r\n\tMonitory\r\nSiete\r\n");
  EXPECT_EQ(f.discussions.count(W("Hardvér")), 298);
  IniFile ini(f.dir / "Tarabuk.ini");
  EXPECT_EQ(ini.readString(W("Pravidlá"), "Checked 1", "?"), "0");
  EXPECT_EQ(ini.readString(W("Pravidlá"), "Checked 3", "?"), "0");
  EXPECT_EQ(ini.readString(W("Pravidlá"), "Checked 4", "?"), "1");

  // Stored once: the next save moves nothing.
  f.discussions.moves.clear();
  f.editor.save();
  EXPECT_EQ(f.discussions.moves, List{});
}

TEST(FolderRemovalTest, RemovalsFollowEachOtherAndAFolderAddedAgainKeepsItsOwn) {
  Fixture f;
  f.messages.answers = {true, true, true};
  ASSERT_TRUE(f.editor.removeFolder(f.node("Laserové")));
  ASSERT_TRUE(f.editor.removeFolder(f.node("Tlačiarne")));  // counts what Laserové left it
  EXPECT_EQ(f.messages.shown.back(),
            "Otázka: Odstrániť položku diskusií „Tlačiarne“?\r\rPoložka obsahuje 293 diskusií. Presunú sa do "
            "položky „Hardvér“.\rPravidlo „Tlač“, ktoré zaraďuje otázky do položky „Tlačiarne“, sa vypne.");
  ASSERT_NE(f.editor.addFolder(nullptr, W("Laserové")), nullptr);  // back, with its own discussions
  ASSERT_TRUE(f.editor.removeFolder(f.node("Monitory")));
  f.editor.save();
  EXPECT_EQ(f.discussions.moves, (List{"Tlačiarne > Hardvér", "Monitory > Hardvér"}));
  EXPECT_EQ(f.discussions.count(W("Laserové")), 3);
  EXPECT_EQ(f.discussions.count(W("Hardvér")), 296);

  // Loading the tree again undoes a removal, and its move with it.
  f.discussions.moves.clear();
  ASSERT_TRUE(f.editor.removeFolder(f.node("Laserové")));
  f.editor.reload();
  f.editor.save();
  EXPECT_EQ(f.discussions.moves, List{});
  EXPECT_EQ(f.treeFile(), "Hardvér\r\nSiete\r\nLaserové\r\n");
}

TEST(FolderRemovalTest, AFailedMoveKeepsTheRemovedFoldersInTheTree) {
  Fixture f;
  f.messages.answers = {true};
  ASSERT_TRUE(f.editor.removeFolder(f.node("Monitory")));
  f.discussions.beforeMove = [](const std::string&) { throw std::runtime_error(W("tabuľka sa dá len čítať")); };
  try {
    f.editor.save();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(cp1250ToUtf8(e.what()),
              "Diskusie odstránenej položky „Monitory“ sa nepodarilo presunúť do položky „Hardvér“: tabuľka sa dá "
              "len čítať\rOdstránené položky preto zostávajú v strome, na jeho konci.");
  }
  EXPECT_EQ(f.treeFile(), "Hardvér\r\n\tTlačiarne\r\n\t\tLaserové\r\nSiete\r\nMonitory\r\n");
}

}  // namespace
}  // namespace tarabuk
