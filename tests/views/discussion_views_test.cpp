// What the discussion list shows for each node of the tree, the age text,
// and the column titles.
#include "views/discussion_views.h"

#include <gtest/gtest.h>

#include "store/post_fixture.h"
#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

TEST(AgeText, Samples) {
  const std::vector<std::pair<int, const char*>> samples = {
      {0, "0 dní"},       {-5, "0 dní"},       {1, "1 deň"},       {3, "3 dni"},       {12, "12 dní"},
      {30, "1 mesiac"},   {31, "1m. 1 deň"},   {64, "2m. 4 dni"},  {150, "5 mesiacov"}, {364, "12m. 4 dni"},
      {365, "1 rok"},     {366, "1 rok"},      {395, "1r. 1m. "},  {745, "2 roky"},     {800, "2r. 2m. "},
      {1825, "5 rokov"},  {60, "2 mesiace"},   {5, "5 dní"},
  };
  for (const auto& [days, text] : samples) EXPECT_EQ(cp1250ToUtf8(AgeText(days)), text) << days;
}

TEST(IndexForColumnTitle, TitlesOfBothLists) {
  EXPECT_EQ(IndexForColumnTitle(ListKind::Discussions, "diskusia"), "VEC");
  EXPECT_EQ(IndexForColumnTitle(ListKind::Discussions, W("dátum")), "DATUM");
  EXPECT_EQ(IndexForColumnTitle(ListKind::Discussions, "od"), "OD");
  EXPECT_EQ(IndexForColumnTitle(ListKind::Discussions, W("priečinok")), "DISKUSIA");
  EXPECT_EQ(IndexForColumnTitle(ListKind::Discussions, "vec"), "");
  EXPECT_EQ(IndexForColumnTitle(ListKind::Unsorted, "vec"), "VEC");
  EXPECT_EQ(IndexForColumnTitle(ListKind::Unsorted, "Od"), "OD");
  EXPECT_EQ(IndexForColumnTitle(ListKind::Unsorted, W("dátum")), "DATUM");
  EXPECT_EQ(IndexForColumnTitle(ListKind::Unsorted, "diskusia"), "");
}

class DiscussionViewsTest : public PostTablesTest {
protected:
  void SetUp() override {
    PostTablesTest::SetUp();
    // Today is 2 March 2026; the posts of the last days reach into February.
    const std::vector<std::pair<Post, const char*>> rows = {
        {{"Ja Sám", "iny@x", "2.3.2026", "dnešná", ""}, "Linux"},            // 1
        {{"Iný", "ja@moj.sk", "1.3.2026", "včerajšia", ""}, "Hry na PC"},     // 2
        {{"Tretí", "t@x", "27.2.2026", "pred 3 dňami", ""}, "Hry"},           // 3
        {{"Štvrtý", "s@x", "26.2.2026", "pred 4 dňami", ""}, "O'Reilly"},      // 4
        {{"Piaty", "p@x", "23.2.2026", "pred 7 dňami", ""}, "Linux"},          // 5
        {{"Ja Sám", "x@x", "1.1.2025", "stará", ""}, "Veľmi dlhý názov priečinka"},  // 6
    };
    for (const auto& [post, folder] : rows) {
      add(*sorted, post);
      sorted->edit();
      sorted->setFieldText("DISKUSIA", W(folder));
      sorted->post();
    }
    sorted->moveTo(1);
    sorted->edit();
    sorted->setFieldBool("OBLUBENE", true);
    sorted->post();
  }
  std::vector<int> view(const char* node, bool favourites = false) {
    DiscussionViewContext context{favourites, W("Ja Sám"), "ja@moj.sk"};
    ApplyDiscussionView(*sorted, W(node), context, clock);
    return selected(*sorted);
  }
  FixedClock clock{LocalDateTime{2026, 3, 2, 12, 0, 0, 0}};
};

TEST_F(DiscussionViewsTest, EachNodeSelectsItsDiscussions) {
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"Diskusie", {1, 2, 3, 4, 5, 6}},
      {"Dnešný deň", {1}},
      {"Najviac deň staré", {1, 2}},
      {"Najviac 3 dni staré", {1, 2, 3}},
      {"Najviac 7 dní staré", {1, 2, 3, 4, 5}},
      {"Najviac staré", {1}},  // a user folder that reads as an age node of 0 days
      {"Moje", {1, 2, 6}},
      {"Linux", {1, 5}},
      {"Hry", {3}},
      {"Hry*", {}},  // no folder has that name: "*" is no prefix here
      {"O'Reilly", {4}},  // an apostrophe in a folder name
      {"Veľmi dlhý názov priečinka, ešte dlhší", {6}},  // cut to the 20 characters of DISKUSIA
  };
  for (const auto& [node, records] : cases) EXPECT_EQ(view(node), records) << node;
  view("Diskusie");  // every discussion: filtering off
  EXPECT_FALSE(sorted->filtered());
}

TEST_F(DiscussionViewsTest, FavouritesModeNarrowsEveryView) {
  EXPECT_EQ(view("Diskusie", true), (std::vector<int>{2}));
  EXPECT_EQ(view("Hry na PC", true), (std::vector<int>{2}));
  EXPECT_EQ(view("Linux", true), (std::vector<int>{}));
  EXPECT_EQ(view("Moje", true), (std::vector<int>{2}));
  EXPECT_EQ(view("Diskusie"), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// A folder, own name or own address ending in "*" selects its own
// discussions, not those of the longer names it begins.
TEST_F(DiscussionViewsTest, ANameEndingInAStarSelectsItselfOnly) {
  const std::vector<std::pair<Post, const char*>> rows = {
      {{"Ja*", "ja@x", "2.3.2026", "a", ""}, "Tla*"},              // 7
      {{"Jano", "jano@x", "2.3.2026", "b", ""}, "Tlačiarne"},      // 8
      {{"Eva", "eva*", "2.3.2026", "c", ""}, "Tla*x"},             // 9
      {{"Eva", "eva@x.sk", "2.3.2026", "d", ""}, "Tla"},           // 10
  };
  for (const auto& [post, folder] : rows) {
    add(*sorted, post);
    sorted->edit();
    sorted->setFieldText("DISKUSIA", W(folder));
    sorted->setFieldBool("OBLUBENE", true);
    sorted->post();
  }
  struct Case {
    const char *node, *ownName, *ownAddress;
    bool favourites;
    std::vector<int> records;
  };
  const Case cases[] = {
      {"Tla*", "Ja Sám", "ja@moj.sk", false, {7}},
      {"Tla*", "Ja Sám", "ja@moj.sk", true, {7}},
      {"Moje", "Ja*", "nikto@x", false, {7}},
      {"Moje", "Nikto", "eva*", false, {9}},
      {"Moje", "Ja*", "eva*", true, {7, 9}},
  };
  for (const auto& c : cases) {
    ApplyDiscussionView(*sorted, W(c.node), DiscussionViewContext{c.favourites, W(c.ownName), c.ownAddress}, clock);
    EXPECT_EQ(selected(*sorted), c.records) << c.node << " " << c.ownName << " " << c.ownAddress << " " << c.favourites;
  }
}

TEST_F(DiscussionViewsTest, OwnNameLongerThanTheFieldMatchesOnlyByAddress) {
  DiscussionViewContext context{false, W("Ja Sám s veľmi dlhým menom"), "ja@moj.sk"};
  ApplyDiscussionView(*sorted, W("Moje"), context, clock);
  EXPECT_EQ(selected(*sorted), (std::vector<int>{2}));
  ApplyDiscussionView(*sorted, std::nullopt, context, clock);
  EXPECT_FALSE(sorted->filtered());
}

TEST_F(DiscussionViewsTest, OwnNameAndAddressWithAnApostropheMatchAsImported) {
  // The importers stored both with a double quote for the apostrophe.
  add(*sorted, {"O\"Brien", "x@y", "2.3.2026", "meno", ""});
  add(*sorted, {"Iný", "o\"brien@moj.sk", "2.3.2026", "adresa", ""});
  ApplyDiscussionView(*sorted, W("Moje"), DiscussionViewContext{false, "O'Brien", "nikto@x"}, clock);
  EXPECT_EQ(selected(*sorted), (std::vector<int>{7}));
  ApplyDiscussionView(*sorted, W("Moje"), DiscussionViewContext{false, "Nikto", "o'brien@moj.sk"}, clock);
  EXPECT_EQ(selected(*sorted), (std::vector<int>{8}));
}

TEST_F(DiscussionViewsTest, TheDateOrderStaysWhenAnotherFolderIsChosen) {
  sorted->setIndexName("DATUM");
  EXPECT_EQ(view("Linux"), (std::vector<int>{5, 1}));
  EXPECT_EQ(view("Najviac 3 dni staré"), (std::vector<int>{3, 2, 1}));
}

TEST(DaysSince, CountsWholeDays) {
  FixedClock clock{LocalDateTime{2026, 3, 2, 23, 59, 0, 0}};
  EXPECT_EQ(DaysSince(Date::fromYmd(2026, 3, 2), clock), 0);
  EXPECT_EQ(DaysSince(Date::fromYmd(2026, 2, 28), clock), 2);
  EXPECT_EQ(DaysSince(Date::fromYmd(2026, 3, 5), clock), -3);
  EXPECT_EQ(DaysSince(std::nullopt, clock), 0);
}

}  // namespace
}  // namespace tarabuk::test
