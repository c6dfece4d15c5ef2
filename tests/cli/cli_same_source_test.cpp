// Two programs importing the same source at the same moment (the window and
// the command line, or two windows): every post is stored once, whatever
// the timing, and none is lost.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "support/temp_dir.h"

namespace tarabuk::test {
namespace {

constexpr int kPosts = 300;

// Posts of a few senders on a few days, several per sender, day and
// subject told apart by their texts and Message-IDs only.
std::string message(int i, bool mbox) {
  const int day = 1 + i % 5;
  const std::string sender = "clen" + std::to_string(i % 4);
  std::string m = std::string(mbox ? "From " + sender + "@x.sk Mon Mar  4 10:00:00 2024\n" : "Received: from x by y\n") +
                  "Date: " + std::to_string(day) + " Mar 2024 10:00:00 +0100\nFrom: " + sender + " <" + sender +
                  "@x.sk>\nSubject: Re: tema " + std::to_string(i % 3) + "\nMessage-ID: <" + std::to_string(i) +
                  "@x.sk>\n\nodpoved cislo " + std::to_string(i) + "\n" + std::string(static_cast<std::size_t>(i % 5) * 200, 'x') +
                  "\n\n";
  if (mbox) return m;
  std::string crlf;
  for (const char c : m) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

class CliSameSourceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CliSameSourceTest, TwoImportsOfOneSourceAtOnceStoreEveryPostOnce) {
  const std::string command = GetParam();
  const bool mbox = command == "import-mbox";
  std::string source;
  for (int i = 0; i < kPosts; ++i) source += message(i, mbox);
  for (int round = 1; round <= 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + " of " + command);
    TempDir dir;
    const auto file = dir / (mbox ? "archive.mbox" : "export.txt");
    WriteFileBytes(file, source);
    const std::string cli = std::string(TARABUK_CLI) + " --dir " + dir.path().string() + " --settings " +
                            (dir / "Tarabuk.ini").string() + " --date-format d.M.yyyy ";
    int code = -1;
    RunCommand(cli + "dump unsorted >/dev/null 2>&1", &code);  // creates the tables
    ASSERT_EQ(code, 0);
    RunCommand("(" + cli + command + " " + file.string() + " 2>" + (dir / "a.err").string() + " & " + cli + command +
                   " " + file.string() + " 2>" + (dir / "b.err").string() + " & wait)",
               &code);
    std::istringstream dump(RunCommand(cli + "dump unsorted 2>/dev/null", &code));
    ASSERT_EQ(code, 0);
    std::multiset<std::string> texts;
    for (std::string line; std::getline(dump, line);) {
      const auto at = line.find("dpoved cislo ");
      ASSERT_NE(at, std::string::npos) << line;
      texts.insert(line.substr(at, line.find_first_of("\\\"", at) - at));
    }
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(kPosts))
        << ReadFileBytes(dir / "a.err") << ReadFileBytes(dir / "b.err");
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), static_cast<std::size_t>(kPosts));
  }
}

INSTANTIATE_TEST_SUITE_P(Imports, CliSameSourceTest, ::testing::Values("import-txt", "import-mbox"),
                         [](const auto& info) { return std::string(info.param) == "import-txt" ? "Text" : "Mbox"; });

}  // namespace
}  // namespace tarabuk::test
