#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace tarabuk {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

AtomicFileWriter Unique(const fs::path& target) {
  return AtomicFileWriter::WithUniqueTemp(target, target.parent_path() / ".t.XXXXXX");
}

// Whatever step fails, the old file stays whole and no temporary file is left.
TEST(AtomicFileWriter, AFailureLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& target)> run;
  } cases[] = {
      {"write on a full disk",
       [](const fs::path& target) {
         auto w = Unique(target);
         const test::FileSizeLimit full(4);
         w.write(std::string(100, 'x'));
       }},
      {"rename over a folder",
       [](const fs::path& target) {
         const fs::path folder = target.parent_path() / "folder";
         fs::create_directory(folder);
         WriteFileBytes(folder / "inside", "x");
         auto w = Unique(folder);
         w.write("new");
         try {
           w.commit();
         } catch (...) {
           fs::remove_all(folder);
           throw;
         }
       }},
      {"fixed name, full disk",
       [](const fs::path& target) {
         auto w = AtomicFileWriter::WithFixedTemp(target, fs::path(target.string() + ".tmp"), 0644);
         const test::FileSizeLimit full(4);
         w.write(std::string(100, 'x'));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = dir / "t.ini";
    WriteFileBytes(target, "old");
    EXPECT_THROW(c.run(target), std::system_error);
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"t.ini"});
  }
}

TEST(AtomicFileWriter, OneDroppedOrGivenUpBeforeItsCommitChangesNothing) {
  TempDir dir;
  const fs::path target = dir / "t.ini";
  WriteFileBytes(target, "old");
  {
    auto w = Unique(target);
    w.write("new");
  }
  auto w = Unique(target);
  w.write("new");
  w.abandon();
  EXPECT_EQ(ReadFileBytes(target), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"t.ini"});
}

// A crash between creation and rename leaves the fixed name behind; the
// next writer starts it afresh rather than writing over its tail.
TEST(AtomicFileWriter, AFixedTemporaryFileLeftByACrashIsStartedAfresh) {
  TempDir dir;
  const fs::path target = dir / "t.mdx";
  WriteFileBytes(dir / "t.mdx.tmp", std::string(1000, 'z'));
  auto w = AtomicFileWriter::WithFixedTemp(target, dir / "t.mdx.tmp", 0644);
  w.write("ab");
  w.write("cd");
  w.commit();
  EXPECT_EQ(ReadFileBytes(target), "abcd");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"t.mdx"});
}

}  // namespace
}  // namespace tarabuk
