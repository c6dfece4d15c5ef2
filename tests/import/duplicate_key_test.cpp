// The duplicate key stands for exactly what the duplicate filter compares.
#include "import/post_record.h"

#include <gtest/gtest.h>

#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

ImportedPost post(const char* name, const char* date, const char* subject) {
  ImportedPost p;
  p.name = W(name);
  p.date = date;
  p.subject = W(subject);
  return p;
}

TEST(DuplicateKey, EqualWhereTheFilterSelectsTheOtherPost) {
  const std::string key = DuplicateKey(post("Ján Novák", "4.3.2024", "Tlač faktúr"));
  EXPECT_FALSE(key.empty());
  // Letter case, blanks around the subject, apostrophes as double quotes,
  // and what lies past the fields' widths do not count.
  EXPECT_EQ(DuplicateKey(post("JÁN NOVÁK", "4.3.2024", "  TLAČ FAKTÚR ")), key);
  EXPECT_EQ(DuplicateKey(post("O'Brien", "4.3.2024", "x")), DuplicateKey(post("O\"Brien", "4.3.2024", "x")));
  EXPECT_EQ(DuplicateKey(post("a", "4.3.2024", "0123456789012345678901234567890123456789 one")),
            DuplicateKey(post("a", "4.3.2024", "0123456789012345678901234567890123456789 two")));
  EXPECT_NE(DuplicateKey(post("Ján Novák", "5.3.2024", "Tlač faktúr")), key);
  EXPECT_NE(DuplicateKey(post("Ján Novák", "4.3.2024", "Tlač faktúry")), key);
  // A name or subject ending in "*" is compared as it stands.
  EXPECT_NE(DuplicateKey(post("a", "4.3.2024", "Pomoc*")), DuplicateKey(post("a", "4.3.2024", "Pomoc")));
  EXPECT_NE(DuplicateKey(post("Jan*", "4.3.2024", "x")), DuplicateKey(post("Jan Novák", "4.3.2024", "x")));
}

}  // namespace
}  // namespace tarabuk::test
