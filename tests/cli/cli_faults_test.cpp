// tarabuk-cli killed at random points of an import and of a sorting run, and
// starved of disk space: after a rerun the tables are those of one clean run,
// nothing stored lost, changed or doubled, and a failed write is an error the
// user is told of.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/export_writer.h"
#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk::test {
namespace {

constexpr int kPosts = 3000;
constexpr int kTrials = 6;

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
  // How long a run takes, so the kills fall all over it.
  std::chrono::microseconds timed(const std::vector<std::string>& args, const std::filesystem::path& f) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(args, f), 0) << output(f);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  }
  // Starts the command, kills it after a random share of duration; false when
  // it had ended already.
  bool killedMidway(const std::vector<std::string>& args, const std::filesystem::path& f,
                    std::chrono::microseconds duration, int trial) {
    std::uniform_int_distribution<long long> share(trial * duration.count() / kTrials,
                                                   (trial + 1) * duration.count() / kTrials);
    ChildProcess child(args, f / "output.txt");
    const std::chrono::microseconds delay(share(random));
    std::printf("trial %d: kill after %lld us\n", trial, static_cast<long long>(delay.count()));
    std::this_thread::sleep_for(delay);
    return child.kill();
  }

  // TARABUK_KILL_SEED=n replays a run's kills at the same shares of the
  // command's duration; every run prints the seed it drew.
  static std::uint64_t seed() {
    const char* replay = std::getenv("TARABUK_KILL_SEED");
    const std::uint64_t s = replay ? std::strtoull(replay, nullptr, 10) : std::random_device{}();
    std::printf("TARABUK_KILL_SEED=%llu\n", static_cast<unsigned long long>(s));
    return s;
  }

  TempDir dir{FastTempBase()};
  std::mt19937_64 random{seed()};
};

TEST_F(CliFaultTest, AnImportKilledAnywhereAndRunAgainStoresEveryPostOnce) {
  const auto clean = folder("clean");
  const auto duration = timed(importCommand(clean), clean);
  const std::string expected = tables(clean);
  int killed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const auto f = folder("trial" + std::to_string(trial));
    killed += killedMidway(importCommand(f), f, duration, trial);
    ASSERT_EQ(run(importCommand(f), f), 0) << output(f);
    ASSERT_EQ(tables(f), expected) << "trial " << trial;
  }
  EXPECT_GT(killed, 0);
}

TEST_F(CliFaultTest, ASortingRunKilledAnywhereAndRunAgainGivesTheTablesOfOneRun) {
  const auto clean = folder("clean");
  ASSERT_EQ(run(importCommand(clean), clean), 0);
  const auto duration = timed(command(clean, {"sort"}), clean);
  const std::string expected = tables(clean);
  int killed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const auto f = folder("trial" + std::to_string(trial));
    ASSERT_EQ(run(importCommand(f), f), 0);
    killed += killedMidway(command(f, {"sort"}), f, duration, trial);
    ASSERT_EQ(run(command(f, {"sort"}), f), 0) << output(f);
    ASSERT_EQ(tables(f), expected) << "trial " << trial;
  }
  EXPECT_GT(killed, 0);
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
