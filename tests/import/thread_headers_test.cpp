// The posts a message answers, as its headers name them, in the form they
// are kept with the post.
#include "import/thread_headers.h"

#include <gtest/gtest.h>

#include "store/post_tables.h"
#include "util/fingerprint.h"

namespace tarabuk::test {
namespace {

std::string hashes(std::initializer_list<const char*> ids) {
  std::string out;
  for (const char* id : ids) out += MessageIdHash(id);
  return out;
}

TEST(ThreadHeaders, TheKeptFieldNamesTheNearestPostsFirst) {
  const struct {
    const char *inReplyTo, *references;
    std::string field;
  } cases[] = {
      {"", "", ""},
      {"<b@x>", "", hashes({"b@x"})},
      // In-Reply-To, then References from the last back, each once.
      {"<c@x>", "<a@x> <b@x> <c@x>", hashes({"c@x", "b@x", "a@x"})},
      {"", "<a@x>\r\n\t<b@x> <c@x>", hashes({"c@x", "b@x", "a@x"})},
      // At most four: the oldest References go.
      {"<e@x>", "<a@x> <b@x> <c@x> <d@x>", hashes({"e@x", "d@x", "c@x", "b@x"})},
      // Prose around the brackets, as old programs write it.
      {"Your message of Mon, 4 Mar 2024 <b@x>", "", hashes({"b@x"})},
      {"b@x", "", hashes({"b@x"})},           // no brackets
      {"your message of Monday", "", ""},    // no Message-ID at all
      {"<b@x> <z@x>", "", hashes({"b@x"})},  // the first of two
      {"<>", "< >", ""},
      {"<b@x", "", ""},  // not closed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsweredPostsField(c.inReplyTo, c.references), c.field) << c.inReplyTo << " | " << c.references;
    std::string joined;
    for (const auto h : AnsweredHashes(c.field)) joined += h;
    EXPECT_EQ(joined, c.field);
  }
  // A field another tool wrote, of another length, names none.
  EXPECT_TRUE(AnsweredHashes("0123456789").empty());
  EXPECT_EQ(AnsweredHashes(hashes({"a@x"}) + "   ").size(), 1u);
}

TEST(ThreadHeaders, TheHeaderBlockIsReadInAnyLetterCaseFoldedOrNot) {
  const ThreadHeaderScan scan = ThreadHeadersOf(
      "From: a@x\r\nreferences: <a@x>\r\n  <b@x>\r\nIn-Reply-To:\r\n <b@x>\r\nREFERENCES: <z@x>\r\n"
      "Subject: s\r\n\r\nIn-Reply-To: <body@x>\r\n");
  EXPECT_EQ(scan.references(), "<a@x> <b@x>");  // the first counts
  EXPECT_EQ(scan.inReplyTo(), "<b@x>");
  EXPECT_EQ(ThreadHeadersOf("Subject: s\n\nReferences: <a@x>\n").references(), "");  // the body does not count
}

}  // namespace
}  // namespace tarabuk::test
