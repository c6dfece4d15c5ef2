// What tells posts apart is kept in the tables: its hashes must not change
// from one version to the next, and must not see what imports do
// differently.
#include "util/fingerprint.h"

#include <gtest/gtest.h>

#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

TEST(TextFingerprint, SeesOnlyTheLettersAndDigitsOfTheText) {
  // Stored by every version since fingerprints were kept.
  EXPECT_EQ(TextFingerprint("Ahoj\r\n"), "01DD37CB7555782A");
  const std::string text = W("Skúste v ovládači voľbu \"Draft\".\rPozdravujem,\rPeter\r");
  for (const std::string& same : {W("skúste v ovládači voľbu \"Draft\".\r\nPozdravujem,\r\nPeter\r\n\r\n"),
                                  W("Skúste  v ovládači\tvoľbu Draft.\nPozdravujem, Peter"),
                                  W("Sk?ste v ovl?da?i vo?bu \"Draft\".\rPozdravujem,\rPeter\r")})
    EXPECT_EQ(TextFingerprint(same), TextFingerprint(text)) << cp1250ToUtf8(same);
  EXPECT_NE(TextFingerprint(W("Skúste v ovládači voľbu \"Draft 2\".")), TextFingerprint(text));
  EXPECT_NE(TextFingerprint("ab"), TextFingerprint("ba"));
  EXPECT_NE(TextFingerprint("abcdefgh"), TextFingerprint("abcdefghi"));
  // A long text is read in pieces; where its letters fall among them does
  // not count.
  std::string letters;
  for (int i = 0; i < 10000; ++i) letters += static_cast<char>('a' + i % 26);
  std::string spread = letters.substr(0, 4093) + std::string(5000, ' ') + letters.substr(4093, 3) + "\r\n\r\n" +
                       letters.substr(4096);
  EXPECT_EQ(TextFingerprint(spread), TextFingerprint(letters));
  EXPECT_NE(TextFingerprint(letters.substr(1)), TextFingerprint(letters));
}

TEST(MessageIdHash, TheSameIdWithOrWithoutItsBracketsAndBlanks) {
  const std::string id = MessageIdHash("<r1@post.sk>");
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(MessageIdHash("r1@post.sk"), id);
  EXPECT_EQ(MessageIdHash(" \t<r1@post.sk> \r\n"), id);
  EXPECT_EQ(MessageIdHash("<r1@post.sk> (comment)"), id);
  EXPECT_NE(MessageIdHash("<r2@post.sk>"), id);
  EXPECT_EQ(MessageIdHash(""), "");
  EXPECT_EQ(MessageIdHash(" <> "), "");
}

}  // namespace
}  // namespace tarabuk::test
