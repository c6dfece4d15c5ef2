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
// Each run's time and counters are also recorded as figures (see below).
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

// --- how the figures grow with the data ---
//
// `--scales=100,1000` (percentages of the program's standard size) runs the
// program once per scale, each in a fresh process with TARABUK_BENCH_SCALE
// set and every other argument passed on, then prints each figure at every
// scale and how it grew against the data. Returns the exit status when the
// argument was given, -1 when it was not.
int RunAtScales(int argc, char** argv);

// The main of a benchmark program: --scales (above), Google Benchmark's own
// arguments, a note of the machine, then the runs that registerRuns adds,
// reported through reporter, and summary's table. An error is printed as
// "name: what" and gives 1. Scratch files go at the end, after
// beforeScratchGoes (for what still holds them open).
int RunBenchmarkProgram(int argc, char** argv, const std::string& name, RatioReporter& reporter,
                        const std::function<void()>& registerRuns, const std::function<void()>& summary,
                        const std::function<void()>& beforeScratchGoes = {});

// A figure of this run for the growth table: milliseconds of a run, MiB of
// memory, bytes copied. Kept only while the program runs under --scales.
void RecordFigure(const std::string& name, double value, const std::string& unit);

}  // namespace tarabuk::bench
