#include "util/fault_point.h"

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace tarabuk {
namespace {

constexpr std::int64_t kPage = 4096;

// Atomic for a write from another thread; the tests' commands write from
// one. tearable: the writes that cross a page boundary of their file.
std::atomic<std::uint64_t> steps = 0, tearable = 0;
std::uint64_t killAt = 0;  // 0: no kill
bool torn = false;         // killAt counts the writes that cross a page only; a part of that one lands
bool counting = false;

bool readEnvironment() {
  if (const char* at = std::getenv("TARABUK_TEST_KILL_AT_STEP")) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(at, &end, 10);
    if (end != at) {
      killAt = n;
      torn = *end == 't';
    }
  }
  counting = std::getenv("TARABUK_TEST_COUNT_STEPS") != nullptr;
  return killAt > 0 || counting;
}

// As SIGKILL from outside: no destructor runs, no buffer is flushed, and
// what was kept in memory is never written.
[[noreturn]] void die() {
  ::raise(SIGKILL);
  ::_exit(137);
}

struct CountAtExit {
  ~CountAtExit() {
    if (counting)
      std::fprintf(stderr, "TARABUK_TEST_STEPS=%llu TARABUK_TEST_TORN=%llu\n",
                   static_cast<unsigned long long>(steps.load()), static_cast<unsigned long long>(tearable.load()));
  }
};

}  // namespace

namespace fault_point_detail {

const bool kWatching = readEnvironment();

void Step(int fd, const void* data, std::size_t n, std::int64_t offset) {
  const std::uint64_t step = steps.fetch_add(1, std::memory_order_relaxed) + 1;
  if (!torn && step == killAt) die();
  if (fd < 0 || !(torn || counting)) return;
  // A kill cuts a write only between two pages of the file: one that
  // crosses none lands whole or not at all.
  const std::int64_t from = offset >= 0 ? offset : ::lseek(fd, 0, SEEK_CUR);
  const std::int64_t firstBoundary = (from / kPage + 1) * kPage;
  const std::int64_t end = from + static_cast<std::int64_t>(n);
  if (from < 0 || firstBoundary >= end) return;
  if (tearable.fetch_add(1, std::memory_order_relaxed) + 1 != killAt || !torn) return;
  // The pages up to the boundary nearest the middle land.
  const std::int64_t lastBoundary = (end - 1) / kPage * kPage;
  std::int64_t cut = (from + static_cast<std::int64_t>(n / 2)) / kPage * kPage;
  cut = cut < firstBoundary ? firstBoundary : cut > lastBoundary ? lastBoundary : cut;
  const auto length = static_cast<std::size_t>(cut - from);
  const ssize_t written =
      offset >= 0 ? ::pwrite(fd, data, length, static_cast<off_t>(offset)) : ::write(fd, data, length);
  static_cast<void>(written);
  die();
}

}  // namespace fault_point_detail

namespace {
const CountAtExit countAtExit;
}  // namespace

}  // namespace tarabuk
