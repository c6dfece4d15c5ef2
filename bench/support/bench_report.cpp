#include "support/bench_report.h"

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <sys/wait.h>

#include "support/bench_files.h"
#include "util/date.h"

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
  for (const auto& r : runs) {
    if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
    const std::string& name = r.run_name.function_name;
    seconds_[name] = r.real_accumulated_time / static_cast<double>(r.iterations);
    RecordFigure(name, seconds_[name] * 1e3, "ms");
    for (const auto& [counter, value] : r.counters) {
      const bool seconds = counter.size() > 2 && counter.compare(counter.size() - 2, 2, "_s") == 0;
      RecordFigure(name + "/" + (seconds ? counter.substr(0, counter.size() - 2) : counter),
                   seconds ? value.value * 1e3 : value.value, seconds ? "ms" : "");
    }
  }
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

namespace {

constexpr const char* kFiguresFile = "TARABUK_BENCH_FIGURES";

struct Figure {
  std::string unit;
  std::map<int, double> byScale;
};

}  // namespace

void RecordFigure(const std::string& name, double value, const std::string& unit) {
  const char* file = std::getenv(kFiguresFile);
  if (!file || !*file) return;
  std::ofstream out(file, std::ios::app);
  out << name << '\t' << value << '\t' << unit << '\n';
}

int RunAtScales(int argc, char** argv) {
  std::vector<int> scales;
  std::vector<std::string> passOn;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--scales=", 0) != 0) {
      passOn.push_back(arg);
      continue;
    }
    std::stringstream list(arg.substr(9));
    for (std::string item; std::getline(list, item, ',');)
      if (std::atoi(item.c_str()) > 0) scales.push_back(std::atoi(item.c_str()));
  }
  if (scales.empty()) return -1;
  std::sort(scales.begin(), scales.end());
  scales.erase(std::unique(scales.begin(), scales.end()), scales.end());

  const std::string figures = "/tmp/tarabuk-figures-" + std::to_string(::getpid());
  std::map<std::string, Figure> table;
  std::vector<std::string> order;
  for (const int scale : scales) {
    std::remove(figures.c_str());
    std::fprintf(stderr, "\n=== scale %d%% ===\n", scale);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
      ::setenv("TARABUK_BENCH_SCALE", std::to_string(scale).c_str(), 1);
      ::setenv(kFiguresFile, figures.c_str(), 1);
      std::vector<char*> args{argv[0]};
      for (auto& a : passOn) args.push_back(a.data());
      args.push_back(nullptr);
      ::execv("/proc/self/exe", args.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "the run at scale %d%% failed\n", scale);
      return 1;
    }
    std::ifstream in(figures);
    for (std::string line; std::getline(in, line);) {
      std::stringstream fields(line);
      std::string name, value, unit;
      std::getline(fields, name, '\t');
      std::getline(fields, value, '\t');
      std::getline(fields, unit);
      if (!table.count(name)) order.push_back(name);
      table[name].unit = unit;
      table[name].byScale[scale] = std::atof(value.c_str());
    }
  }
  std::remove(figures.c_str());

  const int first = scales.front(), last = scales.back();
  const double dataGrowth = static_cast<double>(last) / first;
  std::printf("\nHow the figures grow from scale %d%% to %d%% (the data grows %.0fx):\n", first, last, dataGrowth);
  std::printf("%-64s %14s %14s %8s %10s\n", "figure", "first", "last", "growth", "per data");
  for (const auto& name : order) {
    const Figure& f = table[name];
    const auto a = f.byScale.find(first), b = f.byScale.find(last);
    if (a == f.byScale.end() || b == f.byScale.end()) continue;
    const double growth = a->second != 0 ? b->second / a->second : 0;
    std::printf("%-64s %11.2f %-2s %11.2f %-2s %7.2fx %9.2f%s\n", name.c_str(), a->second, f.unit.c_str(), b->second,
                f.unit.c_str(), growth, growth / dataGrowth, growth > dataGrowth * 1.2 ? "  faster than the data" : "");
  }
  return 0;
}

int RunBenchmarkProgram(int argc, char** argv, const std::string& name, RatioReporter& reporter,
                        const std::function<void()>& registerRuns, const std::function<void()>& summary,
                        const std::function<void()>& beforeScratchGoes) {
  if (const int rc = RunAtScales(argc, argv); rc >= 0) return rc;
  SetShortDateFormat(DateFormat("d.M.yyyy"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int rc = 0;
  try {
    Note("machine: " + MachineText());
    registerRuns();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    rc = 1;
  }
  if (beforeScratchGoes) beforeScratchGoes();
  RemoveScratch();
  benchmark::Shutdown();
  return rc;
}

}  // namespace tarabuk::bench
