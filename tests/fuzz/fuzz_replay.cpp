// Every input of tests/fuzz/corpus/NAME/, the seeds and every input that
// ever failed, through fuzz target NAME: the fuzzers' findings stay found.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "fuzz_target.h"

namespace tarabuk::fuzz {
namespace {

std::map<std::string, TargetFunction>& targets() {
  static std::map<std::string, TargetFunction> all;
  return all;
}

}  // namespace

bool RegisterTarget(const char* name, TargetFunction function) {
  targets()[name] = function;
  return true;
}

namespace {

TEST(FuzzCorpus, EveryTargetHasSeedsAndPassesEveryInput) {
  ASSERT_FALSE(targets().empty());
  for (const auto& [name, function] : targets()) {
    const std::filesystem::path folder = std::filesystem::path(TARABUK_FUZZ_CORPUS) / name;
    int inputs = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file()) continue;
      ++inputs;
      const std::string bytes = ReadScratchFile(entry.path().string());
      try {
        function(bytes);
      } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": " << entry.path().filename().string() << ": " << e.what();
      }
    }
    EXPECT_GT(inputs, 0) << "no seeds in " << folder.string();
  }
}

}  // namespace
}  // namespace tarabuk::fuzz
