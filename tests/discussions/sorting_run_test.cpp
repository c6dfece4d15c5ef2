// The sorting run over small tables.
#include "discussions/sorting_run.h"

#include <gtest/gtest.h>

#include "discussions/discussion_ops.h"
#include "discussions/discussion_text.h"
#include "import/post_record.h"
#include "store/post_fixture.h"
#include "settings/settings_model.h"
#include "support/recording_ui.h"
#include "util/cp1250.h"
#include "util/text.h"
#include "views/view_filters.h"

namespace tarabuk::test {
namespace {

const std::string kLine(70, '_');

class SortingRunTest : public PostTablesTest {
protected:
  // Today is 22 December 2026.
  FixedClock clock{LocalDateTime{2026, 12, 22, 9, 0, 0, 0}};
  SettingsModel settings{dir / "Tarabuk.ini", dir.path()};
  RecordingMessages messages;
  RecordingProgress progress;

  void settingsFile(const std::string& utf8) { WriteFileBytes(dir / "Tarabuk.ini", W(utf8)); }

  // Without a host the run leaves the unsorted table on the questions view.
  SortingRunResult sort(CommandHost* host = nullptr) {
    SortingRun run(*sorted, *unsorted, settings, messages, progress, clock);
    run.host = host;
    return run.run();
  }

  struct Discussion {
    std::string vec, folder, datum, sprava;
    bool operator==(const Discussion&) const = default;
  };
  std::vector<Discussion> discussions() {
    std::vector<Discussion> out;
    sorted->setFiltered(false);
    sorted->setIndexName("");
    for (sorted->first(); !sorted->eof(); sorted->next()) {
      EXPECT_EQ(sorted->fieldNumber("EVCIS"), sorted->recNo());
      out.push_back({cp1250ToUtf8(sorted->fieldText("VEC")), cp1250ToUtf8(sorted->fieldText("DISKUSIA")),
                     sorted->fieldDateText("DATUM"), cp1250ToUtf8(sorted->fieldText("SPRAVA"))});
    }
    return out;
  }
  std::string block(const std::string& od, const std::string& replyTo, const std::string& text) {
    return "\r" + kLine + "\r" + od + ", e-mail:" + replyTo + "\r" + kLine + "\r\r" + text;
  }
};

TEST_F(SortingRunTest, NothingHappensWithoutAnEnabledRuleOrWhenTheUserSaysNo) {
  add(*unsorted, {"a", "a@x", "20.12.2026", "Linux", "text"});
  settingsFile("[Pravidlá]\r\nPočet=1\r\n1=Linux\r\nChecked 1=0\r\nNadpis 1=\"linux\"\r\n");
  RecordingHost host;
  host.unsorted = unsorted.get();
  EXPECT_FALSE(sort(&host).completed);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Tarabuk: Pred zaradením príspevkov treba v nastaveniach "
                                                     "programu definovať pravidlá pre radenie."});
  EXPECT_EQ(host.calls, std::vector<std::string>{"openSettings"});
  settingsFile("[Pravidlá]\r\nPočet=1\r\n1=Linux\r\nNadpis 1=\"linux\"\r\n");
  messages.answers = {false};
  EXPECT_FALSE(sort().completed);
  messages.answers = {true, false};  // "Aktualizovať všetko" is set by default
  messages.shown.clear();
  EXPECT_FALSE(sort().completed);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].rfind("Otázka: V nastaveniach je zaškrtnutá položka Aktualizovať všetky diskusie.", 0), 0u);
  EXPECT_TRUE(discussions().empty());
  EXPECT_TRUE(settings.settingsFile().readBool(Keys().updateSection, Keys().updateAllKey, true));
}

TEST_F(SortingRunTest, AnEmptyUnsortedTableIsAnError) {
  settingsFile("[Pravidlá]\r\nPočet=1\r\n1=Linux\r\nNadpis 1=\"linux\"\r\n");
  EXPECT_FALSE(sort().completed);
  EXPECT_EQ(messages.shown.back(),
            "Chyba: Nemôžete priraďovať príspevky do diskusií, keď žiadne príspevky nemáte vytvorené!");
  EXPECT_EQ(unsorted->filterText(), "(VEC<>'RE: *') AND not (REPLY_TO='*')");
  EXPECT_FALSE(progress.inFront);
}

TEST_F(SortingRunTest, TheFirstEnabledRuleThatMatchesDecides) {
  settingsFile(
      "[Pravidlá]\r\nPočet=3\r\n"
      "1=Vypnuté\r\nChecked 1=0\r\nNadpis 1=\"tlač\"\r\nTreeView 1=Nikdy\r\n"
      "2=Hardvér\r\nTelo 2=\"ovládač\"\r\nTreeView 2=Hardvér\r\n"
      "3=Linux\r\nNadpis 3=\"linux\",\"TLAČ\"\r\nTreeView 3=Linux a všetko okolo neho\r\n"
      "[Aktualizácia diskusií]\r\nvšetko=0\r\n");
  add(*unsorted, {"a", "a@x", "20.12.2026", "Linux: tlač", "Ako nastaviť OVLÁDAČ?"});  // body of rule 2 wins
  add(*unsorted, {"b", "b@x", "20.12.2026", "TLAČiareň", "bez"});                       // subject of rule 3
  add(*unsorted, {"c", "c@x", "20.12.2026", "tlac", "ovladac"});                        // diacritics differ
  add(*unsorted, {"d", "d@x", "20.12.2026", "RE: linux", "odpoveď"});                   // a reply, not a question
  const auto r = sort();
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(r.discussionsCreated, 2);
  EXPECT_EQ(sorted->indexName(), "DATUM");  // the order the run leaves
  EXPECT_EQ(unsorted->indexName(), "DATUM");
  const auto d = discussions();
  ASSERT_EQ(d.size(), 2u);
  // Rule 2 ran before rule 3, so its discussion is number 1.
  EXPECT_EQ(d[0], (Discussion{"Linux: tlač", "Hardvér", "20.12.2026", "Ako nastaviť OVLÁDAČ?"}));
  EXPECT_EQ(d[1], (Discussion{"TLAČiareň", "Linux a všetko okolo", "20.12.2026", "bez"}));
  // The moved posts stay for the duplicate test, attached and without text.
  unsorted->setFiltered(false);
  unsorted->setIndexName("");
  unsorted->first();
  EXPECT_EQ(unsorted->fieldText("REPLY_TO"), "*");
  EXPECT_EQ(unsorted->fieldText("SPRAVA"), "");
  EXPECT_EQ(cp1250ToUtf8(unsorted->fieldText("VEC")), "Linux: tlač");
  EXPECT_EQ(unsorted->fieldDateText("DATUM"), "20.12.2026");
  unsorted->next();
  unsorted->next();
  EXPECT_EQ(unsorted->fieldText("REPLY_TO"), "c@x");
  // Two discussions, one question left: (2 - 1) / 2.
  EXPECT_EQ(cp1250ToUtf8(r.successText), "Úspešnosť radenia príspevkov do diskusií je 50,0%.");
  EXPECT_FALSE(settings.settingsFile().readBool(Keys().updateSection, Keys().updateAllKey, true));
  EXPECT_FALSE(progress.inFront);
  EXPECT_TRUE(progress.readingPaneShown);
}

TEST_F(SortingRunTest, RepliesJoinTheirDiscussionWithinTenDays) {
  settingsFile("[Pravidlá]\r\nPočet=1\r\n1=Všetko\r\nNadpis 1=\"a\",\"o\"\r\nTreeView 1=Fórum\r\n");
  const std::string longSubject = "Otázka s veľmi dlhým predmetom, ktorý presiahne";  // > 40
  add(*unsorted, {"Ján", "jan@x", "1.12.2026", "Linux: tlač", "Otázka?"});
  add(*unsorted, {"Eva", "eva@x", "11.12.2026", "RE: tlač", "Druhá odpoveď"});             // day 10, other form
  add(*unsorted, {"Ivo", "ivo@x", "3.12.2026", "re: linux: TLAČ", "Prvá odpoveď"});        // day 2
  add(*unsorted, {"Pal", "pal@x", "12.12.2026", "RE: Linux: tlač", "Neskoro"});            // day 11
  add(*unsorted, {"Ema", "ema@x", "30.11.2026", "RE: Linux: tlač", "Skoro"});              // day -1
  add(*unsorted, {"Ula", "ula@x", "5.12.2026", "Bez dvojbodky", "q"});
  add(*unsorted, {"Ota", "ota@x", "6.12.2026", "RE: dvojbodky", "nepatrí"});
  add(*unsorted, {"Dan", "dan@x", "7.12.2026", longSubject, "dlhá"});
  add(*unsorted, {"Rob", "rob@x", "8.12.2026", "RE: " + longSubject, "k dlhej"});           // cut to 40 on both sides
  const auto r = sort();
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(r.repliesAttached, 3);
  const auto d = discussions();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].sprava, "Otázka?" + block("Ivo", "ivo@x", "Prvá odpoveď") + block("Eva", "eva@x", "Druhá odpoveď"));
  EXPECT_EQ(d[1].sprava, "q");
  EXPECT_EQ(d[2].sprava, "dlhá" + block("Rob", "rob@x", "k dlhej"));
  ApplyUnsortedView(*unsorted, UnsortedView::Replies);
  EXPECT_EQ(unsorted->recordCount(), 3);  // late, early and the one without a colon's match
}

TEST_F(SortingRunTest, AReplyInTwoWindowsGoesToTheEarlierDiscussion) {
  settingsFile("[Pravidlá]\r\nPočet=1\r\n1=x\r\nNadpis 1=\"x\"\r\n");
  add(*unsorted, {"b", "b@x", "10.12.2026", "x", "neskoršia"});
  add(*unsorted, {"a", "a@x", "5.12.2026", "X", "skoršia"});
  add(*unsorted, {"r", "r@x", "12.12.2026", "RE: x", "odpoveď"});
  sort();
  const auto d = discussions();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].sprava, "neskoršia");
  EXPECT_EQ(d[1].sprava, "skoršia" + block("r", "r@x", "odpoveď"));
}

TEST_F(SortingRunTest, WithoutUpdateEverythingOnlyTheLastDaysGetReplies) {
  settingsFile("[Pravidlá]\r\nPočet=1\r\n1=x\r\nNadpis 1=\"x\"\r\n");
  add(*unsorted, {"a", "a@x", "18.12.2026", "x staré", "4 dni"});
  add(*unsorted, {"b", "b@x", "19.12.2026", "x nové", "3 dni"});
  sort();  // first run: everything, then the flag is cleared
  add(*unsorted, {"r", "r@x", "22.12.2026", "RE: x staré", "k starej"});
  add(*unsorted, {"s", "s@x", "22.12.2026", "RE: x nové", "k novej"});
  messages.shown.clear();
  const auto r = sort();
  EXPECT_EQ(messages.shown.size(), 1u);  // no second question now
  EXPECT_EQ(r.repliesAttached, 1);
  const auto d = discussions();
  EXPECT_EQ(d[0].sprava, "4 dni");
  EXPECT_EQ(d[1].sprava, "3 dni" + block("s", "s@x", "k novej"));
}

TEST_F(SortingRunTest, SuccessPercentageWithoutDiscussions) {
  settingsFile("[Pravidlá]\r\nPočet=1\r\n1=x\r\nNadpis 1=\"nič\"\r\n");
  add(*unsorted, {"a", "a@x", "18.12.2026", "otázka", "t"});
  const auto r = sort();
  EXPECT_EQ(cp1250ToUtf8(r.successText), "Úspešnosť radenia príspevkov do diskusií je 0,0%.");
}

TEST_F(SortingRunTest, DiscussionOperations) {
  add(*unsorted, {"Ján", "jan@x", "1.12.2026", "Tlač", "Otázka"});
  add(*unsorted, {"Eva", "eva@x", "3.12.2026", "RE: Tlač", "Odpoveď"});
  ApplyUnsortedView(*unsorted, UnsortedView::All);
  unsorted->first();
  MakeDiscussion(*sorted, *unsorted, W("Tlačiarne a skenery a iné"));
  EXPECT_EQ(unsorted->recordCount(), 1);
  EXPECT_EQ(cp1250ToUtf8(unsorted->fieldText("VEC")), "RE: Tlač");  // the next post became current
  sorted->first();
  EXPECT_EQ(cp1250ToUtf8(sorted->fieldText("DISKUSIA")), "Tlačiarne a skenery");  // the blank at the cut is no part of the value
  EXPECT_FALSE(sorted->fieldBool("OBLUBENE"));
  EXPECT_EQ(sorted->fieldText("OBLUBENE"), "");  // unset, not false
  EXPECT_EQ(AttachNewPosts(*sorted, *unsorted, settings, messages), 1);
  EXPECT_EQ(cp1250ToUtf8(sorted->fieldText("SPRAVA")), "Otázka" + block("Eva", "eva@x", "Odpoveď"));
  EXPECT_EQ(unsorted->filterText(), "(VEC<>'RE: *') AND not (REPLY_TO='*')");
  EXPECT_EQ(AttachNewPosts(*sorted, *unsorted, settings, messages), 0);
  EXPECT_EQ(messages.shown.back(), "Správa: Žiadne nové príspevky k diskusii \"Tlač\" neboli nájdené.");
  MoveDiscussion(*sorted, W("Iný priečinok s dlhým menom"));
  EXPECT_EQ(cp1250ToUtf8(sorted->fieldText("DISKUSIA")), "Iný priečinok s dlhý");
  ToggleFavourite(*sorted);
  EXPECT_TRUE(sorted->fieldBool("OBLUBENE"));
  ToggleFavourite(*sorted);
  EXPECT_FALSE(sorted->fieldBool("OBLUBENE"));
}

// A question whose subject ends in "*" takes its own replies, in the reply
// pass of the sorting run and in "Priradiť nové príspevky", not those of the
// longer subjects it begins.
TEST_F(SortingRunTest, AQuestionEndingInAStarTakesOnlyItsOwnReplies) {
  settingsFile("[Pravidlá]\r\nPočet=1\r\n1=Tlač\r\nNadpis 1=\"tla\"\r\nTreeView 1=Tlač\r\n");
  add(*unsorted, {"Ján", "jan@x", "20.12.2026", "Tlač*", "Otázka"});
  add(*unsorted, {"Eva", "eva@x", "20.12.2026", "Tlačiareň HP nejde", "Nejde"});
  add(*unsorted, {"Ivo", "ivo@x", "21.12.2026", "RE: Tlačiareň HP nejde", "Ovládač"});
  add(*unsorted, {"Pal", "pal@x", "21.12.2026", "RE: Tlač*", "Hviezdička"});
  ASSERT_TRUE(sort().completed);
  auto d = discussions();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].sprava, "Otázka" + block("Pal", "pal@x", "Hviezdička"));
  EXPECT_EQ(d[1].sprava, "Nejde" + block("Ivo", "ivo@x", "Ovládač"));

  add(*unsorted, {"Ema", "ema@x", "22.12.2026", "RE: Tlačiareň HP nejde", "Tiež"});
  add(*unsorted, {"Ota", "ota@x", "22.12.2026", "RE: tlač*", "Ešte"});
  sorted->first();  // "Tlač*"
  EXPECT_EQ(AttachNewPosts(*sorted, *unsorted, settings, messages), 1);
  d = discussions();
  EXPECT_EQ(d[0].sprava, "Otázka" + block("Pal", "pal@x", "Hviezdička") + block("Ota", "ota@x", "Ešte"));
  EXPECT_EQ(d[1].sprava, "Nejde" + block("Ivo", "ivo@x", "Ovládač"));
  ApplyUnsortedView(*unsorted, UnsortedView::Replies);
  EXPECT_EQ(selected(*unsorted), std::vector<int>{5});
}

// Posts with the headers that name the posts they answer, as the imports
// store them: every text is its sender's name with " píše", every address
// the name with "@x".
struct ThreadPost {
  std::string od;
  int day;  // of December 2026
  std::string vec, id, inReplyTo, references;
};

class ThreadsTest : public SortingRunTest {
protected:
  void SetUp() override {
    SortingRunTest::SetUp();
    settingsFile("[Pravidlá]\r\nPočet=1\r\n1=Fórum\r\nNadpis 1=\"tlač\",\"pomoc\"\r\nTreeView 1=Fórum\r\n");
  }
  void store(const std::vector<ThreadPost>& posts) {
    for (const auto& p : posts) {
      ImportedPost post;
      post.name = W(p.od);
      post.address = W(p.od) + "@x";
      post.subject = W(p.vec);
      post.date = std::to_string(p.day) + ".12.2026";
      post.text = W(p.od) + W(" píše");
      post.messageId = p.id;
      post.inReplyTo = p.inReplyTo;
      post.references = p.references;
      StorePost(*unsorted, post);
    }
  }
  // A discussion's text from the senders of its question and replies.
  std::string thread(const std::vector<std::string>& ods) {
    std::string text = ods.front() + " píše";
    for (std::size_t i = 1; i < ods.size(); ++i) text += block(ods[i], ods[i] + "@x", ods[i] + " píše");
    return text;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& d : discussions()) out.push_back(d.sprava);
    return out;
  }
  // The senders of the posts left unattached, in record order.
  std::vector<std::string> unsortedLeft() {
    std::vector<std::string> out;
    ApplyUnsortedView(*unsorted, UnsortedView::All);
    unsorted->setIndexName("");
    for (unsorted->first(); !unsorted->eof(); unsorted->next()) out.push_back(cp1250ToUtf8(unsorted->fieldText("OD")));
    return out;
  }
};

TEST_F(ThreadsTest, RepliesJoinTheDiscussionOfThePostTheyAnswer) {
  const struct {
    const char* what;
    std::vector<ThreadPost> posts;
    std::vector<std::vector<std::string>> discussions;  // senders, question first
    std::vector<std::string> left;
  } cases[] = {
      {"a changed subject joins",
       {{"Ján", 1, "Tlač faktúr", "<q1@x>", "", ""}, {"Eva", 2, "RE: Tlač faktúr (vyriešené)", "<r1@x>", "<q1@x>", "<q1@x>"}},
       {{"Ján", "Eva"}},
       {}},
      {"\"Odp:\", no reply prefix of the settings, joins by its header and is no new question",
       {{"Ján", 1, "Tlač faktúr", "<q1@x>", "", ""}, {"Eva", 2, "Odp: Tlac faktur", "<r1@x>", "<q1@x>", ""}},
       {{"Ján", "Eva"}},
       {}},
      {"two questions \"Pomoc\" in one week each get their own replies",
       {{"Ján", 1, "Pomoc", "<p1@x>", "", ""},
        {"Eva", 3, "Pomoc", "<p2@x>", "", ""},
        {"Ivo", 4, "RE: Pomoc", "<r1@x>", "<p2@x>", ""},
        {"Ota", 5, "RE: Pomoc", "<r2@x>", "<p1@x>", ""},
        {"Ula", 6, "RE: Pomoc", "", "", ""}},  // no headers: the subject rule, the earlier question
       {{"Ján", "Ota", "Ula"}, {"Eva", "Ivo"}},
       {}},
      {"a reply to a reply joins the first discussion, after the reply it answers",
       {{"Ján", 1, "Tlač faktúr", "<q1@x>", "", ""},
        {"Eva", 2, "RE: Z iného súdka", "<r1@x>", "<q1@x>", ""},
        {"Ivo", 2, "RE: A ešte", "<r2@x>", "<r1@x>", ""},                     // sorts before Eva's
        {"Ota", 3, "RE: Ďalej", "<r3@x>", "<r2@x>", "<q1@x> <r1@x> <r2@x>"}},
       {{"Ján", "Eva", "Ivo", "Ota"}},
       {}},
      {"the nearest named post decides",
       {{"Ján", 1, "Tlač faktúr", "<q1@x>", "", ""},
        {"Eva", 1, "Tlač skenov", "<q2@x>", "", ""},
        {"Ivo", 2, "RE: Tlač faktúr", "<r1@x>", "<q2@x>", "<q1@x> <q2@x>"}},
       {{"Ján"}, {"Eva", "Ivo"}},
       {}},
      {"a reply whose parent was never imported falls back to the subject",
       {{"Ján", 1, "Tlač faktúr", "<q1@x>", "", ""},
        {"Eva", 2, "RE: Tlač faktúr", "<r1@x>", "<chyba@x>", "<chyba@x>"},
        {"Ivo", 3, "RE: Iné", "<r2@x>", "<chyba@x>", ""}},
       {{"Ján", "Eva"}},
       {"Ivo"}},
      {"posts whose headers name each other in a loop still find the discussion",
       {{"Ján", 1, "Tlač faktúr", "<q1@x>", "", ""},
        {"Eva", 2, "RE: B", "<b@x>", "<a@x>", "<b@x>"},
        {"Ivo", 2, "RE: A", "<a@x>", "<b@x>", "<q1@x>"}},
       {{"Ján", "Ivo", "Eva"}},
       {}},
      {"a post that answers a post in no discussion is no new question",
       {{"Ján", 1, "Otázka mimo pravidiel", "<o1@x>", "", ""},
        {"Eva", 2, "Tlač nejde", "<r1@x>", "<o1@x>", ""},
        {"Ivo", 3, "Tlač ide", "<r2@x>", "<chyba@x>", ""}},  // names no known post: a question
       {{"Ivo"}},
       {"Ján", "Eva"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    closeAll();
    for (const char* name : {"zaradene", "nezaradene"})
      for (const char* ext : {".dbf", ".dbt", ".mdx"}) std::filesystem::remove(dir / (std::string(name) + ext));
    reopen();
    store(c.posts);
    settingsFile("[Pravidlá]\r\nPočet=1\r\n1=Fórum\r\nNadpis 1=\"tlač\",\"pomoc\"\r\nTreeView 1=Fórum\r\n");
    ASSERT_TRUE(sort().completed);
    std::vector<std::string> expected;
    for (const auto& d : c.discussions) expected.push_back(thread(d));
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(unsortedLeft(), c.left);
  }
}

TEST_F(ThreadsTest, AReplyAfterTheUpdateWindowJoinsByItsHeader) {
  store({{"Ján", 1, "Tlač faktúr", "<q1@x>", "", ""}});
  ASSERT_TRUE(sort().completed);  // "Aktualizovať všetko" is cleared now
  store({{"Eva", 22, "RE: Tlač faktúr", "<r1@x>", "<q1@x>", ""},
         {"Ivo", 22, "RE: Tlač faktúr", "", "", ""}});  // the subject rule: too late
  ASSERT_TRUE(sort().completed);
  EXPECT_EQ(texts(), std::vector<std::string>{thread({"Ján", "Eva"})});
  EXPECT_EQ(unsortedLeft(), std::vector<std::string>{"Ivo"});
  // A reply to the reply, after it went in: found through the reply's discussion.
  store({{"Ota", 22, "RE: Ďakujem", "<r2@x>", "<r1@x>", ""}});
  ASSERT_TRUE(sort().completed);
  EXPECT_EQ(texts(), std::vector<std::string>{thread({"Ján", "Eva", "Ota"})});
  unsorted->setFiltered(false);
  unsorted->setIndexName("");
  for (unsorted->first(); !unsorted->eof(); unsorted->next())
    if (unsorted->fieldText("REPLY_TO") == "*") EXPECT_EQ(unsorted->fieldNumber(kDiscussionField), 1.0);
}

// "Priradiť nové príspevky" follows the same rule for its one discussion.
TEST_F(ThreadsTest, AttachingNewPostsJoinsByTheHeadersFirst) {
  store({{"Ján", 1, "Pomoc", "<p1@x>", "", ""}, {"Eva", 3, "Pomoc", "<p2@x>", "", ""}});
  ASSERT_TRUE(sort().completed);
  store({{"Ivo", 4, "RE: Pomoc", "<r1@x>", "<p2@x>", ""},     // the other discussion's
         {"Ota", 25, "RE: Vyriešené", "<r2@x>", "<p1@x>", ""},  // late, another subject: its header
         {"Ula", 5, "RE: Pomoc", "", "", ""}});                 // no headers: the subject
  sorted->first();  // Ján's "Pomoc"
  EXPECT_EQ(AttachNewPosts(*sorted, *unsorted, settings, messages), 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{thread({"Ján", "Ota", "Ula"}), thread({"Eva"})}));
  EXPECT_EQ(unsortedLeft(), std::vector<std::string>{"Ivo"});
}

TEST(DiscussionText, ReplyFilterAndBlock) {
  SetShortDateFormat(DateFormat("d.M.yyyy"));
  EXPECT_EQ(ReplyFilter("Linux: tlač", Date::fromYmd(2026, 12, 25)),
            "( (Vec='RE: Linux: tlač') OR (Vec='RE: tlač') ) AND Datum>='25.12.2026' AND Datum<='4.1.2027' "
            "AND not (REPLY_TO='*')");
  EXPECT_EQ(ReplyFilter("Bez", Date::fromYmd(2026, 1, 1)),
            "( (Vec='RE: Bez')  ) AND Datum>='1.1.2026' AND Datum<='11.1.2026' AND not (REPLY_TO='*')");
  // A question an earlier version stored with the list's tag takes the
  // replies the imports now store without it.
  EXPECT_EQ(ReplyFilter("[linux-sk] Tlač", Date::fromYmd(2026, 1, 1)),
            "( (Vec='RE: [linux-sk] Tlač') OR (Vec='RE: Tlač') ) AND Datum>='1.1.2026' AND Datum<='11.1.2026' "
            "AND not (REPLY_TO='*')");
  EXPECT_EQ(ReplyBlock("Eva", "e@x", "t"), "\r" + kLine + "\rEva, e-mail:e@x\r" + kLine + "\r\rt");
}

TEST(SuccessPercent, IsRoundedOnceToAFloat) {
  const struct {
    int d, q;
    const char* shown;
  } cases[] = {{80, 33, "58,8"}, {3, 1, "66,7"}, {8, 1, "87,5"}, {10, 10, "0,0"}, {0, 0, "0,0"}, {7, 0, "100,0"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToOneDecimal(SuccessPercent(c.d, c.q)), c.shown) << c.d << "/" << c.q;
}

}  // namespace
}  // namespace tarabuk::test
