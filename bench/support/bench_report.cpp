#include "support/bench_report.h"

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "support/bench_files.h"

namespace tarabuk::bench {

void Note(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

int Scaled(int n) {
  const char* s = std::getenv("TARABUK_BENCH_SCALE");
  const int percent = s && std::atoi(s) > 0 ? std::atoi(s) : 100;
  return std::max(1, n * percent / 100);
}

std::string FormatText(const char* format, double a, double b, double c) {
  char buf[300];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

std::string MachineText() {
  std::string text = std::to_string(std::thread::hardware_concurrency()) + " processors";
  struct stat st{};
  if (::stat(Scratch().c_str(), &st) == 0) {
    // The whole disk of a partition answers for it in /sys/dev/block.
    const std::string dev = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    for (const std::string& file : {"/sys/dev/block/" + dev + "/queue/rotational",
                                   "/sys/dev/block/" + dev + "/../queue/rotational"}) {
      std::ifstream in(file);
      int rotational = -1;
      if (in >> rotational) {
        text += std::string(", scratch disk ") + dev + (rotational ? " reported rotational" : " reported non-rotational");
        break;
      }
    }
  }
  return text;
}

benchmark::internal::Benchmark* AddRun(const std::string& name, std::function<void(benchmark::State&)> fn,
                                       int iterations) {
  return benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& st) { fn(st); })
      ->Iterations(iterations)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const auto& r : runs)
    if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0)
      seconds_[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
  ConsoleReporter::ReportRuns(runs);
}

void PrintRatios(const RatioReporter& reporter, const std::vector<RatioPair>& pairs) {
  const auto& s = reporter.seconds();
  std::printf("\n%-56s %12s %12s %-16s %9s\n", "work", "ours ms", "peer ms", "peer", "ours/peer");
  for (const auto& p : pairs) {
    const auto a = s.find(p.ours), b = s.find(p.peer);
    if (a == s.end() || b == s.end()) continue;
    std::printf("%-56s %12.1f %12.1f %-16s %9.2f\n", p.label.c_str(), a->second * 1e3, b->second * 1e3,
                p.peerName.c_str(), a->second / b->second);
  }
}

}  // namespace tarabuk::bench
