#pragma once
// What the import, store-reader and sorting benchmarks share: a steady clock,
// notes on standard error, registering a run, and the summary of ratios
// printed after every run of the program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarabuk::bench {

using SteadyClock = std::chrono::steady_clock;
inline double SecondsSince(SteadyClock::time_point t) { return std::chrono::duration<double>(SteadyClock::now() - t).count(); }

// One line on standard error, beside Google Benchmark's table.
void Note(const std::string& line);
// n scaled by TARABUK_BENCH_SCALE (a percentage, 100 when unset), at least 1.
int Scaled(int n);
// printf of up to three numbers into a string.
std::string FormatText(const char* format, double a, double b = 0, double c = 0);

// The machine the figures come from: processors, the disk under the scratch
// folder (rotational or not, as the kernel reports it).
std::string MachineText();

// Registers name with a fixed number of iterations, timed in milliseconds of
// real time.
benchmark::internal::Benchmark* AddRun(const std::string& name, std::function<void(benchmark::State&)> fn,
                                       int iterations);

// Seconds per iteration of every run that finished, by its registered name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override;
  const std::map<std::string, double>& seconds() const { return seconds_; }

private:
  std::map<std::string, double> seconds_;
};

// A ratio for the summary: our run against its peer's.
struct RatioPair {
  std::string label, ours, peer, peerName;
};

// The table of pairs whose two runs both finished, with their ratios.
void PrintRatios(const RatioReporter& reporter, const std::vector<RatioPair>& pairs);

}  // namespace tarabuk::bench
