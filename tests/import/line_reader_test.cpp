// Reading text files line by line: the three line ends, the line cap, and
// lines and line ends that fall where the reader's buffer runs out.
#include "import/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarabuk::test {
namespace {

struct Line {
  std::string text;
  std::size_t length;  // in the file
  bool operator==(const Line&) const = default;
};

std::vector<Line> readAll(const std::filesystem::path& file) {
  LineReader reader(file);
  EXPECT_TRUE(reader.isOpen());
  std::vector<Line> lines;
  while (!reader.eof()) {
    std::size_t length = 0;
    // Both ways of taking a line, in turn.
    const std::string text = lines.size() % 2 ? reader.readLine(&length) : std::string(reader.nextLine(&length));
    lines.push_back({text, length});
  }
  return lines;
}

TEST(LineReader, LineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\r\nb", {"a", "", "b"}},  // a lone CR, then CR LF
      {"a\n\rb", {"a", "", "b"}},    // LF CR is two line ends
      {"\n\n", {"", ""}},
      {"a\r", {"a"}},  // no empty line after the last line end
      {"a\r\n", {"a"}},
      {"", {}},
      {"x y \t", {"x y \t"}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteFileBytes(dir / "f.txt", c.bytes);
    std::vector<Line> expected;
    for (const auto& l : c.lines) expected.push_back({l, l.size()});
    EXPECT_EQ(readAll(dir / "f.txt"), expected);
  }
}

// Lines of every length, a few longer than the buffer, with every line end,
// and CR LF split at the first buffer ends.
TEST(LineReader, LinesAcrossBufferEnds) {
  std::mt19937 rng(11);
  std::vector<std::string> texts;
  std::string bytes;
  const auto add = [&](std::string text, const char* end) {
    bytes += text + end;
    texts.push_back(std::move(text));
  };
  for (const std::size_t crAt : {std::size_t(1) << 16, std::size_t(1) << 17}) {
    add(std::string(crAt - 1 - bytes.size(), 'b'), "\r\n");
    add("after", "\r");
    add("lone", "\n");
  }
  const char* const ends[] = {"\r\n", "\n", "\r"};
  while (bytes.size() < (3u << 20)) {
    const std::size_t n = rng() % 20 == 0 ? rng() % 200000 : rng() % 120;
    std::string text(n, 'x');
    for (auto& ch : text) ch = static_cast<char>('a' + rng() % 26);
    const char* end = ends[rng() % 3];
    // CR then an empty line ended by LF would read as one CR LF.
    if (text.empty() && bytes.ends_with('\r') && end[0] == '\n') end = "\r";
    add(std::move(text), end);
  }
  TempDir dir;
  WriteFileBytes(dir / "mix.txt", bytes);
  std::vector<Line> expected;
  for (const auto& t : texts) expected.push_back({t, t.size()});
  const auto lines = readAll(dir / "mix.txt");
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << "line " << i;
}

TEST(LineReader, ALongLineKeepsItsStartAndItsLength) {
  constexpr std::size_t cap = LineReader::kMaxLine;
  std::string longLine(cap + 70000, 'z');
  longLine[0] = 'A';
  longLine[cap - 1] = 'B';
  const std::string exact(cap, 'e');
  TempDir dir;
  WriteFileBytes(dir / "long.txt", longLine + "\r\n" + exact + "\nnext");
  const auto lines = readAll(dir / "long.txt");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, longLine.substr(0, cap));
  EXPECT_EQ(lines[0].length, cap + 70000);
  EXPECT_EQ(lines[1], (Line{exact, cap}));
  EXPECT_EQ(lines[2], (Line{"next", 4}));
}

TEST(LineReader, MissingFilesAndFoldersDoNotOpen) {
  TempDir dir;
  EXPECT_FALSE(LineReader(dir / "missing.txt").isOpen());
  EXPECT_FALSE(LineReader(dir.path()).isOpen());
  LineReader none(dir / "missing.txt");
  EXPECT_TRUE(none.eof());
  EXPECT_EQ(none.readLine(), "");
}

}  // namespace
}  // namespace tarabuk::test
