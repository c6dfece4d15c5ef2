#include "views/reply_links.h"

#include <gtest/gtest.h>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

TEST(ReplyLinks, ConferenceLinkCarriesTheSubjectAndAnEmptyBody) {
  EXPECT_EQ(ConferenceReplyLink("zoznam", W("Tlač faktúr")),
            "mailto:zoznam?subject=RE:%20Tla%C4%8D%20fakt%C3%BAr&body=");
  // An empty address leaves the link without one; the mail program asks.
  EXPECT_EQ(ConferenceReplyLink("", "x"), "mailto:?subject=RE:%20x&body=");
}

TEST(ReplyLinks, SenderLinkHasNoBodyAndAlwaysPutsRe) {
  EXPECT_EQ(SenderReplyLink("jan@example.sk", W("RE: Tlač")), "mailto:jan@example.sk?subject=RE:%20RE:%20Tla%C4%8D");
}

TEST(ReplyLinks, TextCannotAddParametersOfItsOwn) {
  // A subject could otherwise ask the mail program to attach a file, and an
  // address could start the query early.
  EXPECT_EQ(ConferenceReplyLink("a@b.sk?cc=x@y", "x&attach=/etc/passwd#y"),
            "mailto:a@b.sk%3Fcc%3Dx@y?subject=RE:%20x%26attach%3D/etc/passwd%23y&body=");
  EXPECT_EQ(MailtoEncode("100% + \"\r\n", true), "100%25%20%2B%20%22%0D%0A");
}

}  // namespace
}  // namespace tarabuk
