// Writes kept in memory: reads see them as written, they join where they
// meet, and they go out from the highest offset down, so a header written
// among them lands after what it counts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store/binary_io.h"
#include "store/kept_writes.h"
#include "support/temp_dir.h"

namespace tarabuk::test {
namespace {

using Piece = std::pair<std::uint64_t, std::string>;

std::vector<Piece> writtenOut(KeptWrites& k) {
  std::vector<Piece> out;
  k.writeOut([&](std::uint64_t at, const std::vector<unsigned char>& bytes) {
    out.emplace_back(at, std::string(bytes.begin(), bytes.end()));
  });
  return out;
}

TEST(KeptWrites, JoinWhereTheyMeetAndGoOutFromTheTopDown) {
  struct Case {
    const char* what;
    std::vector<Piece> writes;
    std::vector<Piece> out;
  } cases[] = {
      {"records one after another, the header between",
       {{100, "aa"}, {0, "H1"}, {102, "bb"}, {0, "H2"}, {104, "cc"}},
       {{100, "aabbcc"}, {0, "H2"}}},
      {"apart", {{10, "x"}, {30, "y"}, {20, "z"}}, {{30, "y"}, {20, "z"}, {10, "x"}}},
      {"touching at the front", {{10, "bb"}, {8, "aa"}}, {{8, "aabb"}}},
      {"over two and the gap between", {{10, "aa"}, {14, "bb"}, {11, "XXXX"}}, {{10, "aXXXXb"}}},
      {"within one", {{10, "abcdef"}, {12, "ZZ"}}, {{10, "abZZef"}}},
      {"over the end of one", {{10, "abc"}, {12, "ZZZ"}}, {{10, "abZZZ"}}},
  };
  for (const auto& c : cases) {
    KeptWrites k;
    std::size_t largest = 0;
    for (const auto& [at, bytes] : c.writes) k.write(at, bytes.data(), bytes.size());
    for (const auto& [at, bytes] : c.out) largest = std::max<std::size_t>(largest, at + bytes.size());
    EXPECT_EQ(k.end(), largest) << c.what;
    EXPECT_EQ(writtenOut(k), c.out) << c.what;
    EXPECT_TRUE(k.empty()) << c.what;
    EXPECT_EQ(k.bytes(), 0u) << c.what;
  }
}

TEST(KeptWrites, APieceWhoseWriteFailsStaysKeptWithThoseBelow) {
  KeptWrites k;
  k.write(0, "h", 1);
  k.write(50, "m", 1);
  k.write(100, "t", 1);
  int calls = 0;
  EXPECT_THROW(k.writeOut([&](std::uint64_t at, const std::vector<unsigned char>&) {
                 ++calls;
                 if (at == 50) throw std::runtime_error("disk full");
               }),
               std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(writtenOut(k), (std::vector<Piece>{{50, "m"}, {0, "h"}}));
}

// A file keeping its writes reads as if they were written, also past its end
// (a hole reads as zeros), and holds them only once they are written.
TEST(KeptWrites, AFileReadsThemAsWrittenAndHoldsThemOnlyWhenWritten) {
  TempDir dir;
  const std::string path = (dir / "f.bin").string();
  File f(path, File::Mode::Create);
  f.writeAt(0, "0123456789", 10);
  f.keepWrites();
  f.writeAt(2, "ab", 2);
  f.writeAt(14, "xy", 2);
  EXPECT_EQ(f.size(), 16u);
  char buf[20] = {};
  ASSERT_EQ(f.readAt(0, buf, sizeof buf), 16u);
  EXPECT_EQ(std::string(buf, 16), std::string("01ab456789\0\0\0\0xy", 16));
  ASSERT_EQ(f.readAt(3, buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "b4");
  {
    File other(path, File::Mode::Read);
    EXPECT_EQ(other.size(), 10u);
  }
  f.writeKept();
  EXPECT_FALSE(f.keepsWrites());
  File other(path, File::Mode::Read);
  ASSERT_EQ(other.readAt(0, buf, sizeof buf), 16u);
  EXPECT_EQ(std::string(buf, 16), std::string("01ab456789\0\0\0\0xy", 16));
  // Dropped writes never reach the file.
  f.keepWrites();
  f.writeAt(0, "ZZ", 2);
  f.dropKept();
  ASSERT_EQ(other.readAt(0, buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "01");
}

}  // namespace
}  // namespace tarabuk::test
