// tarabuk-cli killed at a spread of the steps of its file changes during an
// import and a sorting run, and starved of disk space: after a rerun the
// tables are those of one clean run, nothing stored lost, changed or
// doubled, and a failed write is an error the user is told of. A failure
// names its kill, which replays it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/export_writer.h"
#include "support/kill_steps.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

constexpr int kPosts = 3000;
// Kills at so many steps of a run, and inside so many of its writes that
// span pages.
constexpr std::size_t kKills = 24, kTornKills = 8;

class CliFaultTest : public ::testing::Test {
protected:
  void SetUp() override { WriteConferenceExport(dir / "export.txt", kPosts); }

  // A folder of its own for one run of the program, with the settings.
  std::filesystem::path folder(const std::string& name) {
    const auto f = dir / name;
    std::filesystem::create_directory(f);
    WriteFileBytes(f / "Tarabuk.ini",
                   W("[Pravidlá]\r\nPočet=1\r\n1=Tlač\r\nNadpis 1=\"tlaciaren\"\r\nTreeView 1=Tlač\r\n"));
    return f;
  }
  std::vector<std::string> command(const std::filesystem::path& f, const std::vector<std::string>& args) {
    std::vector<std::string> all = {TARABUK_CLI, "--dir", f.string(), "--settings", (f / "Tarabuk.ini").string(),
                                    "--date-format", "d.M.yyyy"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  std::vector<std::string> importCommand(const std::filesystem::path& f) {
    return command(f, {"import-txt", (dir / "export.txt").string()});
  }
  int run(const std::vector<std::string>& args, const std::filesystem::path& f,
          std::optional<std::uint64_t> limit = std::nullopt) {
    return ChildProcess(args, f / "output.txt", limit).wait();
  }
  std::string output(const std::filesystem::path& f) { return ReadFileBytes(f / "output.txt"); }
  // Both tables as the program prints them, every field of every record.
  std::string tables(const std::filesystem::path& f) {
    std::string all;
    for (const char* table : {"sorted", "unsorted"}) {
      EXPECT_EQ(run(command(f, {"dump", table}), f), 0) << output(f);
      all += output(f) + "--\n";
    }
    return all;
  }
  // The command's steps in a clean run of it in f.
  StepCount counted(const std::vector<std::string>& args, const std::filesystem::path& f) {
    int code = -1;
    const StepCount count = CountSteps(args, f / "output.txt", &code);
    EXPECT_EQ(code, 0) << output(f);
    std::printf("%llu steps, %llu writes that span pages\n", static_cast<unsigned long long>(count.steps),
                static_cast<unsigned long long>(count.tearable));
    return count;
  }

  TempDir dir{FastTempBase()};
};

TEST_F(CliFaultTest, AnImportKilledAnywhereAndRunAgainStoresEveryPostOnce) {
  const auto clean = folder("clean");
  const StepCount count = counted(importCommand(clean), clean);
  const std::string expected = tables(clean);
  for (const StepKill& kill : StepKills(count, kKills, kTornKills)) {
    SCOPED_TRACE(kill.replay());
    const auto f = folder("kill" + kill.name());
    ASSERT_TRUE(RunKilled(importCommand(f), f / "output.txt", kill)) << output(f);
    ASSERT_EQ(run(importCommand(f), f), 0) << output(f);
    ASSERT_EQ(tables(f), expected);
    std::filesystem::remove_all(f);
  }
}

TEST_F(CliFaultTest, ASortingRunKilledAnywhereAndRunAgainGivesTheTablesOfOneRun) {
  const auto imported = folder("imported");
  ASSERT_EQ(run(importCommand(imported), imported), 0);
  const auto clean = dir / "clean";
  std::filesystem::copy(imported, clean);
  const StepCount count = counted(command(clean, {"sort"}), clean);
  const std::string expected = tables(clean);
  for (const StepKill& kill : StepKills(count, kKills, kTornKills)) {
    SCOPED_TRACE(kill.replay());
    const auto f = dir / ("kill" + kill.name());
    std::filesystem::copy(imported, f);
    ASSERT_TRUE(RunKilled(command(f, {"sort"}), f / "output.txt", kill)) << output(f);
    ASSERT_EQ(run(command(f, {"sort"}), f), 0) << output(f);
    ASSERT_EQ(tables(f), expected);
    std::filesystem::remove_all(f);
  }
}

TEST_F(CliFaultTest, AFullDiskIsAnErrorAndLeavesReadableTables) {
  const auto clean = folder("clean");
  ASSERT_EQ(run(importCommand(clean), clean), 0);
  const std::string imported = tables(clean);
  ASSERT_EQ(run(command(clean, {"sort"}), clean), 0);
  const std::string sorted = tables(clean);

  // The import: the posts stored before the disk filled up stay, whole; a
  // second import stores the rest.
  const auto f = folder("full");
  EXPECT_EQ(run(importCommand(f), f, 200 * 1024), 1);
  EXPECT_NE(output(f).find("Chyba"), std::string::npos) << output(f);
  const std::string part = tables(f);
  const auto records = part.substr(part.find("--\n") + 3);
  EXPECT_GT(records.size(), 100u);
  EXPECT_EQ(imported.find(records.substr(0, records.size() - 3)), imported.find("--\n") + 3);
  ASSERT_EQ(run(importCommand(f), f), 0) << output(f);
  ASSERT_EQ(tables(f), imported);

  // The sorting run: stopped with an error, finished by a second run.
  std::uint64_t largest = 0;
  for (const auto& e : std::filesystem::directory_iterator(f))
    if (e.path().extension() != ".txt") largest = std::max<std::uint64_t>(largest, e.file_size());
  EXPECT_EQ(run(command(f, {"sort"}), f, largest + 64 * 1024), 1);
  EXPECT_NE(output(f).find("Chyba"), std::string::npos) << output(f);
  EXPECT_NE(tables(f), imported);
  ASSERT_EQ(run(command(f, {"sort"}), f), 0) << output(f);
  EXPECT_EQ(tables(f), sorted);
}

}  // namespace
}  // namespace tarabuk::test
