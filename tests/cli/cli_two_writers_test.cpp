// Two tarabuk-cli imports into the same folder at once: every post of both
// lands, each with its own text and its own record number.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "store/mdx_file.h"
#include "support/temp_dir.h"

namespace tarabuk::test {
namespace {

// count posts, one a day from a start day, each naming itself in subject and body.
std::string exportOf(const std::string& name, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const int day = 1 + i % 28, month = 1 + (i / 28) % 12, year = 2001 + i / (28 * 12);
    out += "Received: from x by y\r\nDate: " + std::to_string(day) + " " +
           std::string("JanFebMarAprMayJunJulAugSepOctNovDec").substr(static_cast<std::size_t>(month - 1) * 3, 3) +
           " " + std::to_string(year) + " 10:00:00 +0100\r\nFrom: " + name + " <" + name +
           "@example.sk>\r\nSubject: " + name + " " + std::to_string(i) + "\r\n\r\ntext " + name + " " +
           std::to_string(i) + "\r\n" + std::string(static_cast<std::size_t>(i % 7) * 150, 'x') + "\r\n\r\n";
  }
  return out;
}

TEST(CliTwoWriters, TwoImportsAtOnceLoseNoPost) {
  TempDir dir;
  constexpr int kPosts = 400;
  WriteFileBytes(dir / "a.txt", exportOf("anna", kPosts));
  WriteFileBytes(dir / "b.txt", exportOf("boris", kPosts));
  const std::string cli = std::string(TARABUK_CLI) + " --dir " + dir.path().string() + " --settings " +
                          (dir / "Tarabuk.ini").string() + " --date-format d.M.yyyy ";
  int code = -1;
  RunCommand(cli + "dump unsorted >/dev/null 2>&1", &code);  // creates the tables
  ASSERT_EQ(code, 0);
  RunCommand("(" + cli + "import-txt " + (dir / "a.txt").string() + " 2>" + (dir / "a.err").string() + " & " + cli +
                 "import-txt " + (dir / "b.txt").string() + " 2>" + (dir / "b.err").string() + " & wait)",
             &code);
  for (const char* err : {"a.err", "b.err"})
    EXPECT_NE(ReadFileBytes(dir / err).find("stored " + std::to_string(kPosts) + ","), std::string::npos)
        << ReadFileBytes(dir / err);

  std::istringstream dump(RunCommand(cli + "dump unsorted 2>/dev/null", &code));
  ASSERT_EQ(code, 0);
  std::set<std::string> posts;
  std::set<int> serials;
  int records = 0;
  for (std::string line; std::getline(dump, line);) {
    ++records;
    // The text is the post's own: the subject's name and number stand in it.
    const auto vec = line.find("\"VEC\":\"") + 7;
    const std::string subject = line.substr(vec, line.find('"', vec) - vec);
    EXPECT_NE(line.find("\"SPRAVA\":\"Text " + subject), std::string::npos) << line;
    posts.insert(subject);
    const auto evcis = line.find("\"EVCIS\":") + 8;
    const int serial = std::stoi(line.substr(evcis));
    EXPECT_EQ(line.find("{\"recno\":" + std::to_string(serial) + ","), 0u) << line;
    serials.insert(serial);
  }
  EXPECT_EQ(records, 2 * kPosts);
  EXPECT_EQ(posts.size(), 2u * kPosts);
  EXPECT_EQ(serials.size(), 2u * kPosts);
  // The index file the last writer left covers both.
  for (const auto& tag : readMdx(dir / "nezaradene.mdx").tags) EXPECT_EQ(tag.records.size(), 2u * kPosts) << tag.name;
}

}  // namespace
}  // namespace tarabuk::test
