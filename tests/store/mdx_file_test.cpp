#include "store/mdx_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/clock.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Subjects, senders and folders mix plain letters with the Slovak ones, so
// the keys hold Windows-1250 bytes above 0x7F.
const std::string& Alphabet() {
  static const std::string a = W("aáäbcčdďeéfghiíjklĺľmnňoóôpqrŕsštťuúvwxyýzž ÁÄČĎÉÍĽĹŇÓÔŔŠŤÚÝŽ0123456789");
  return a;
}

std::string RandomText(std::mt19937& rng, int width) {
  std::uniform_int_distribution<int> len(1, width);
  std::uniform_int_distribution<std::size_t> pick(0, Alphabet().size() - 1);
  std::string s;
  const int n = len(rng);
  for (int i = 0; i < n; ++i) s += Alphabet()[pick(rng)];
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

std::string RandomDate(std::mt19937& rng) {
  if (rng() % 10 == 0) return std::string(8, ' ');  // an unset date
  char buf[9];
  const auto year = static_cast<unsigned>(1995 + rng() % 30), month = static_cast<unsigned>(1 + rng() % 12),
             day = static_cast<unsigned>(1 + rng() % 28);
  std::snprintf(buf, sizeof buf, "%04u%02u%02u", year, month, day);
  return buf;
}

// A tag over records 1..n whose order is a shuffle: neither record order nor
// byte order, as with the engine's collation, so the file must keep the order
// it was given.
MdxTag MakeTag(const std::string& name, const std::string& expression,
               const std::vector<int>& widths, std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  MdxTag tag;
  tag.name = name;
  tag.expression = expression;
  tag.keyLength = std::accumulate(widths.begin(), widths.end(), 0);
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 1u);
  std::shuffle(order.begin(), order.end(), rng);
  for (std::uint32_t record : order) {
    std::string key;
    for (int w : widths) key += w == 8 ? RandomDate(rng) : RandomText(rng, w);
    tag.keys.push_back({key, record});
  }
  return tag;
}

// The four tags of the discussion table: subject 40, date 8, sender and
// folder 20 each.
std::vector<MdxTag> FourTags(std::size_t n) {
  return {MakeTag("VEC", "VEC+DTOS(DATUM)", {40, 8}, n, 1),
          MakeTag("DATUM", "DTOS(DATUM)+VEC", {8, 40}, n, 2),
          MakeTag("OD", "OD+VEC+DTOS(DATUM)", {20, 40, 8}, n, 3),
          MakeTag("DISKUSIA", "DISKUSIA+VEC+DTOS(DATUM)", {20, 40, 8}, n, 4)};
}

std::vector<std::uint32_t> Records(const MdxTag& tag) {
  std::vector<std::uint32_t> r;
  for (const auto& k : tag.keys) r.push_back(k.record);
  return r;
}

std::vector<std::string> Keys(const MdxTag& tag) {
  std::vector<std::string> r;
  for (const auto& k : tag.keys) r.push_back(k.bytes);
  return r;
}

void ExpectSameTags(const std::vector<MdxTag>& written, const MdxInfo& read) {
  ASSERT_EQ(read.tags.size(), written.size());
  for (std::size_t t = 0; t < written.size(); ++t) {
    SCOPED_TRACE(written[t].name);
    const MdxTagInfo& tag = read.tags[t];
    EXPECT_EQ(tag.name, written[t].name);
    EXPECT_EQ(tag.expression, written[t].expression);
    EXPECT_EQ(tag.keyType, 'C');
    EXPECT_EQ(tag.keyLength, written[t].keyLength);
    EXPECT_FALSE(tag.unique);
    EXPECT_TRUE(tag.records == Records(written[t]));
    EXPECT_TRUE(tag.keys.empty() || tag.keys == Keys(written[t]));
  }
}

std::vector<unsigned char> Slurp(const fs::path& p) {
  const std::string bytes = test::ReadFileBytes(p);
  return {bytes.begin(), bytes.end()};
}

void Spit(const fs::path& p, const std::vector<unsigned char>& bytes) {
  test::WriteFileBytes(p, std::string(bytes.begin(), bytes.end()));
}

std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void PutU32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// ------------------------------------------------------------ round trips

struct Shape {
  std::size_t records;
  int levels;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.records << " records"; }

class MdxOneTag : public testing::TestWithParam<Shape> {};

// A subject key of 48 bytes takes items of 52, 19 to a block: 19 keys fill
// the root leaf, 20 need a second level, 2000 three, 100 000 four.
TEST_P(MdxOneTag, RoundTripKeepsOrderKeysAndShape) {
  TempDir dir;
  const fs::path file = dir.path() / "zaradene.mdx";
  const std::vector<MdxTag> tags{MakeTag("VEC", "VEC+DTOS(DATUM)", {40, 8}, GetParam().records, 7)};
  const FixedClock clock({2024, 3, 9});
  writeMdx(file, "zaradene", tags, clock);

  const MdxInfo info = readMdx(file, true);
  EXPECT_EQ(info.dataFileName, "zaradene");
  EXPECT_EQ(info.blockSize, 1024);
  ExpectSameTags(tags, info);
  EXPECT_EQ(info.tags[0].levels, GetParam().levels);
  EXPECT_EQ(fs::file_size(file) % 1024, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MdxOneTag,
                         testing::Values(Shape{0, 1}, Shape{1, 1}, Shape{19, 1}, Shape{20, 2},
                                         Shape{2000, 3}, Shape{100000, 4}),
                         [](const auto& info) { return std::to_string(info.param.records) + "Records"; });

TEST(MdxFile, FourTagsOfAHundredThousandRecordsRoundTrip) {
  TempDir dir;
  const fs::path file = dir.path() / "zaradene.mdx";
  const auto tags = FourTags(100000);
  writeMdx(file, "zaradene", tags);
  const MdxInfo info = readMdx(file);
  ExpectSameTags(tags, info);
  for (const auto& tag : info.tags) EXPECT_GE(tag.levels, 4) << tag.name;
}

TEST(MdxFile, EmptyAndFullTagsSitSideBySide) {
  TempDir dir;
  const fs::path file = dir.path() / "nezaradene.mdx";
  const std::vector<MdxTag> tags{MakeTag("DATUM", "DTOS(DATUM)+VEC", {8, 40}, 0, 1),
                                 MakeTag("VEC", "VEC+DTOS(DATUM)", {40, 8}, 500, 2),
                                 MakeTag("OD", "OD+VEC+DTOS(DATUM)", {20, 40, 8}, 0, 3)};
  writeMdx(file, "nezaradene", tags);
  ExpectSameTags(tags, readMdx(file, true));
}

TEST(MdxFile, RewriteReplacesTheFileAndAFailedOneLeavesItAlone) {
  TempDir dir;
  const fs::path file = dir.path() / "zaradene.mdx";
  writeMdx(file, "zaradene", FourTags(300));
  const std::vector<MdxTag> one{MakeTag("VEC", "VEC+DTOS(DATUM)", {40, 8}, 50, 9)};
  writeMdx(file, "zaradene", one);
  ExpectSameTags(one, readMdx(file));

  std::vector<MdxTag> bad = one;
  bad[0].keys[10].record = 0;
  EXPECT_THROW(writeMdx(file, "zaradene", bad), MdxError);
  ExpectSameTags(one, readMdx(file));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// ------------------------------------------------------------ refused input

TEST(MdxFile, TagsBeyondTheFormatAreRefused) {
  const std::vector<std::pair<const char*, std::function<void(std::vector<MdxTag>&, std::string&)>>>
      cases = {
          {"empty name", [](auto& t, auto&) { t[0].name = ""; }},
          {"name of 11", [](auto& t, auto&) { t[0].name = "ABCDEFGHIJK"; }},
          {"name with a blank", [](auto& t, auto&) { t[0].name = "A B"; }},
          {"name starting with a digit", [](auto& t, auto&) { t[0].name = "1VEC"; }},
          {"same name twice", [](auto& t, auto&) { t[1].name = "vec"; }},
          {"no expression", [](auto& t, auto&) { t[0].expression = ""; }},
          {"expression of 221", [](auto& t, auto&) { t[0].expression = std::string(221, 'A'); }},
          {"numeric key", [](auto& t, auto&) { t[0].keyType = 'N'; }},
          {"key length 0", [](auto& t, auto&) { t[0].keyLength = 0; t[0].keys.clear(); }},
          {"key length 101", [](auto& t, auto&) { t[0].keyLength = 101; t[0].keys.clear(); }},
          {"short key", [](auto& t, auto&) { t[0].keys[3].bytes.pop_back(); }},
          {"record 0", [](auto& t, auto&) { t[0].keys[3].record = 0; }},
          {"48 tags", [](auto& t, auto&) {
             t.clear();
             for (int i = 0; i < 48; ++i) t.push_back(MakeTag("T" + std::to_string(i), "VEC", {40}, 1, 1));
           }},
          {"no table name", [](auto&, auto& base) { base = ""; }},
          {"table name of 17", [](auto&, auto& base) { base = std::string(17, 'z'); }},
      };
  TempDir dir;
  const fs::path file = dir.path() / "zaradene.mdx";
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    std::vector<MdxTag> tags = FourTags(5);
    std::string base = "zaradene";
    change(tags, base);
    try {
      writeMdx(file, base, tags);
      ADD_FAILURE() << "written";
    } catch (const MdxError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(file));
  }
  // The limits themselves are fine.
  std::vector<MdxTag> edge;
  for (int i = 0; i < 47; ++i) edge.push_back(MakeTag("TAG_" + std::to_string(i), std::string(220, 'V'), {100}, 3, i));
  writeMdx(file, std::string(16, 'z'), edge);
  ExpectSameTags(edge, readMdx(file));
}

// ------------------------------------------------------------ damaged files

// The places a damaged file is built from: a two-tag file of 2000 records,
// whose VEC tree has a root, a middle level and leaves.
struct Damage {
  const char* what;
  std::function<void(std::vector<unsigned char>&)> apply;
};

constexpr std::size_t kItem = 52;  // VEC key of 48 bytes

std::size_t TagHeader(const std::vector<unsigned char>& b) { return U32(b, 544) * 512ull; }
std::uint32_t RootPage(const std::vector<unsigned char>& b) { return U32(b, TagHeader(b)); }
std::size_t Block(std::uint32_t page) { return page * 512ull; }
std::uint32_t FirstChild(const std::vector<unsigned char>& b, std::uint32_t page) {
  return U32(b, Block(page) + 8);
}

TEST(MdxFile, DamagedOrForeignFilesGiveAnErrorNamingTheFile) {
  TempDir dir;
  const fs::path good = dir.path() / "good.mdx";
  writeMdx(good, "zaradene", {MakeTag("VEC", "VEC+DTOS(DATUM)", {40, 8}, 2000, 5),
                              MakeTag("OD", "OD+VEC+DTOS(DATUM)", {20, 40, 8}, 2000, 6)});
  ASSERT_EQ(readMdx(good).tags[0].levels, 3);

  std::mt19937 rng(11);
  auto noise = [&](std::vector<unsigned char>& b, std::size_t from) {
    for (std::size_t i = from; i < b.size(); ++i) b[i] = static_cast<unsigned char>(rng());
  };
  const std::vector<Damage> cases = {
      {"empty file", [](auto& b) { b.clear(); }},
      {"cut inside the header", [](auto& b) { b.resize(1000); }},
      {"cut inside the trees", [](auto& b) { b.resize(b.size() / 2); }},
      {"text file", [](auto& b) {
         const std::string text = "Toto nie je index.\n";
         b.clear();
         for (int i = 0; i < 400; ++i) b.insert(b.end(), text.begin(), text.end());
       }},
      {"garbage", [&](auto& b) { noise(b, 0); }},
      {"garbage behind a good first byte", [&](auto& b) { noise(b, 1); }},
      {"garbage in the trees", [&](auto& b) { noise(b, TagHeader(b) + 1024); }},
      {"block size not the page count", [](auto& b) { b[22] = 0xE8; b[23] = 0x03; }},
      {"more pages than the file", [](auto& b) { PutU32(b, 32, U32(b, 32) + 1); }},
      {"too many tags", [](auto& b) { b[28] = 200; }},
      {"tag header past the end", [](auto& b) { PutU32(b, 544, 0xFFFF0000u); }},
      {"tag header inside the file header", [](auto& b) { PutU32(b, 544, 2); }},
      {"two tags share a header", [](auto& b) { PutU32(b, 576, U32(b, 544)); }},
      {"key item shorter than the key", [](auto& b) { b[TagHeader(b) + 18] = 10; b[TagHeader(b) + 19] = 0; }},
      {"expression without an end", [](auto& b) {
         std::fill(b.begin() + TagHeader(b) + 24, b.begin() + TagHeader(b) + 1024, 'A');
       }},
      {"root past the end", [](auto& b) { PutU32(b, TagHeader(b), 0x7FFFFFFFu); }},
      {"child past the end", [](auto& b) { PutU32(b, Block(RootPage(b)) + 8, U32(b, 32) + 10); }},
      {"last child past the end", [](auto& b) {
         const std::uint32_t n = U32(b, Block(RootPage(b)));
         PutU32(b, Block(RootPage(b)) + 8 + n * kItem, 0x00FFFFFFu);
       }},
      {"root is its own child", [](auto& b) { PutU32(b, Block(RootPage(b)) + 8, RootPage(b)); }},
      {"loop back to the root from below", [](auto& b) {
         PutU32(b, Block(FirstChild(b, RootPage(b))) + 8 + kItem, RootPage(b));
       }},
      {"two parents share a child", [](auto& b) {
         PutU32(b, Block(RootPage(b)) + 8 + kItem, FirstChild(b, RootPage(b)));
       }},
      {"leaves at two depths", [](auto& b) {
         PutU32(b, Block(RootPage(b)) + 8, FirstChild(b, FirstChild(b, RootPage(b))));
       }},
      {"tree reaches into the other tag", [](auto& b) {
         const std::uint32_t firstLeaf = FirstChild(b, FirstChild(b, RootPage(b)));
         const std::uint32_t otherRoot = U32(b, U32(b, 576) * 512ull);
         PutU32(b, Block(FirstChild(b, otherRoot)) + 8, firstLeaf);
       }},
      {"leaf with too many keys", [](auto& b) {
         PutU32(b, Block(FirstChild(b, FirstChild(b, RootPage(b)))), 0xFFFFFFFFu);
       }},
      {"record number 0", [](auto& b) {
         PutU32(b, Block(FirstChild(b, FirstChild(b, RootPage(b)))) + 8, 0);
       }},
  };
  const std::vector<unsigned char> original = Slurp(good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir.path() / "zlý.mdx";
    std::vector<unsigned char> bytes = original;
    c.apply(bytes);
    Spit(file, bytes);
    try {
      readMdx(file);
      ADD_FAILURE() << "read";
    } catch (const MdxError& e) {
      EXPECT_NE(std::string(e.what()).find(W("zlý.mdx")), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(readMdx(dir.path() / "missing.mdx"), MdxError);
}

// ------------------------------------------------------------ other readers

// XBase::Index, a third-party reader of the format, walks our trees with its
// own code; its dump program prints each key and record number in tree order.
class IndexDump {
public:
  static constexpr const char* kProgram = "/usr/bin/index_dump";
  static bool available() { return ::access(kProgram, X_OK) == 0; }

  // The output bytes of `index_dump FILE [TAG]`; fails the test on a bad exit.
  static std::string run(const fs::path& file, const std::string& tag = "") {
    std::string command = std::string(kProgram) + " '" + file.string() + "'";
    if (!tag.empty()) command += " '" + tag + "'";
    int status = -1;
    const std::string out = test::RunCommand(command, &status);
    EXPECT_EQ(status, 0) << command;
    return out;
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

TEST(MdxFile, IndexDumpListsEveryTagInOurOrder) {
  if (!IndexDump::available()) GTEST_SKIP() << IndexDump::kProgram << " is not installed";
  TempDir dir;
  const fs::path file = dir.path() / "zaradene.mdx";
  const auto tags = FourTags(20000);
  writeMdx(file, "zaradene", tags);
  for (const auto& tag : readMdx(file).tags) ASSERT_GE(tag.levels, 3) << tag.name;

  std::vector<std::string> names;
  for (const auto& tag : tags) names.push_back(tag.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Lines(IndexDump::run(file)), names);

  for (const auto& tag : tags) {
    SCOPED_TRACE(tag.name);
    // Each line is the key's bytes as stored, a blank and the record number.
    const auto lines = Lines(IndexDump::run(file, tag.name));
    ASSERT_EQ(lines.size(), tag.keys.size());
    std::size_t wrongKeys = 0, wrongRecords = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::size_t blank = line.rfind(' ');
      if (blank == std::string::npos || line.substr(blank + 1) != std::to_string(tag.keys[i].record))
        ++wrongRecords;
      if (line.compare(0, static_cast<std::size_t>(tag.keyLength), tag.keys[i].bytes) != 0 ||
          blank != static_cast<std::size_t>(tag.keyLength))
        ++wrongKeys;
    }
    EXPECT_EQ(wrongRecords, 0u);
    EXPECT_EQ(wrongKeys, 0u);
  }
}

TEST(MdxFile, IndexDumpReadsAnEmptyTag) {
  if (!IndexDump::available()) GTEST_SKIP() << IndexDump::kProgram << " is not installed";
  TempDir dir;
  const fs::path file = dir.path() / "nezaradene.mdx";
  writeMdx(file, "nezaradene", {MakeTag("DATUM", "DTOS(DATUM)+VEC", {8, 40}, 0, 1)});
  EXPECT_EQ(IndexDump::run(file, "DATUM"), "");
}

}  // namespace
}  // namespace tarabuk
