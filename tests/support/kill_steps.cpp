#include "support/kill_steps.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tarabuk::test {
namespace {

std::uint64_t NumberAfter(const std::string& text, const std::string& name) {
  const auto at = text.rfind(name + "=");
  if (at == std::string::npos) throw std::runtime_error("the command printed no " + name + ":\n" + text);
  return std::strtoull(text.c_str() + at + name.size() + 1, nullptr, 10);
}

std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// count numbers from 1 to total: all of them, or one from each of most
// equal stretches, the first and the last stretch giving their ends. Not
// evenly spaced, so that a run with a step pattern of its own (three steps
// a record, say) is not cut always at the same one of them.
std::vector<std::uint64_t> Spread(std::uint64_t total, std::size_t most) {
  std::vector<std::uint64_t> out;
  if (total <= most) {
    for (std::uint64_t n = 1; n <= total; ++n) out.push_back(n);
    return out;
  }
  for (std::size_t i = 0; i < most; ++i) {
    const std::uint64_t lo = 1 + i * total / most, hi = (i + 1) * total / most;
    if (i == 0)
      out.push_back(1);
    else if (i + 1 == most)
      out.push_back(total);
    else
      out.push_back(lo + Mix(total * 1000003 + i) % (hi - lo + 1));
  }
  return out;
}

}  // namespace

StepCount CountSteps(const std::vector<std::string>& args, const std::filesystem::path& output, int* code) {
  *code = ChildProcess(args, output, std::nullopt, {"TARABUK_TEST_COUNT_STEPS=1"}).wait();
  const std::string text = ReadFileBytes(output);
  return {NumberAfter(text, "TARABUK_TEST_STEPS"), NumberAfter(text, "TARABUK_TEST_TORN")};
}

std::string StepKill::name() const { return std::to_string(at) + (torn ? "t" : ""); }

std::string StepKill::replay() const {
  return "killed at TARABUK_TEST_KILL_AT_STEP=" + name() + " (TARABUK_REPLAY_KILL=" + name() +
         " makes this kill alone)";
}

std::vector<StepKill> StepKills(const StepCount& count, std::size_t mostSteps, std::size_t mostTorn) {
  if (const char* replay = std::getenv("TARABUK_REPLAY_KILL")) {
    char* end = nullptr;
    const std::uint64_t at = std::strtoull(replay, &end, 10);
    return {{at, *end == 't'}};
  }
  std::vector<StepKill> kills;
  for (const std::uint64_t at : Spread(count.steps, mostSteps)) kills.push_back({at, false});
  for (const std::uint64_t at : Spread(count.tearable, mostTorn)) kills.push_back({at, true});
  return kills;
}

bool RunKilled(const std::vector<std::string>& args, const std::filesystem::path& output, const StepKill& kill,
               int* code) {
  const int status =
      ChildProcess(args, output, std::nullopt, {"TARABUK_TEST_KILL_AT_STEP=" + kill.name()}).wait();
  if (code) *code = status;
  return status == -SIGKILL;
}

}  // namespace tarabuk::test
