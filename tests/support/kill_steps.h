#pragma once
// Kills of tarabuk-cli at exact steps of its file changes (each write, sync,
// creation, rename or removal passes the program's fault point), so that a
// case that fails replays on any machine. A test counts the steps of a clean
// run, kills copies of the fixture at a spread of them and names the kill in
// its trace; TARABUK_REPLAY_KILL=<kill> makes each test that kills this way
// make that one kill alone.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarabuk::test {

struct StepCount {
  std::uint64_t steps = 0;
  std::uint64_t tearable = 0;  // the writes among them that span pages of their file
};

// Runs the command to its end with its steps counted; the exit status goes
// to *code. Standard output and error go to output.
StepCount CountSteps(const std::vector<std::string>& args, const std::filesystem::path& output, int* code);

struct StepKill {
  std::uint64_t at = 0;
  // at counts the writes that span pages of their file only, and the kill
  // cuts that write between two of its pages, as a kill can.
  bool torn = false;
  // The value of TARABUK_TEST_KILL_AT_STEP: "1234", or "1234t" for a torn write.
  std::string name() const;
  // For the trace of a failure: how to run this kill again.
  std::string replay() const;
};

// Where to kill a run of count: every step when there are at most
// mostSteps, else mostSteps of them spread over the whole run, the first
// and the last among them; likewise mostTorn writes cut between pages. The same
// count gives the same kills.
std::vector<StepKill> StepKills(const StepCount& count, std::size_t mostSteps, std::size_t mostTorn);

// Runs the command to be killed at kill: true when the kill came, false
// when the command ended before (its exit status in *code then).
bool RunKilled(const std::vector<std::string>& args, const std::filesystem::path& output, const StepKill& kill,
               int* code = nullptr);

}  // namespace tarabuk::test
