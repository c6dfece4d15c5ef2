#pragma once
// Every change the program makes to a file it keeps data in (a write, sync,
// creation, rename or removal of a table, memo, index, journal, settings or
// tree file) passes one of these calls first, so that the kill tests can end
// the process at an exact one of them and replay it.
// Tests only: TARABUK_TEST_KILL_AT_STEP=n kills (SIGKILL) before step n, =nt inside the n-th write that spans pages; TARABUK_TEST_COUNT_STEPS=1 prints both counts at exit.
#include <cstddef>
#include <cstdint>

namespace tarabuk {
namespace fault_point_detail {
// Read from the environment once, before main; nothing a table, a setting
// or an imported post holds can set it.
extern const bool kWatching;
[[gnu::cold]] void Step(int fd, const void* data, std::size_t n, std::int64_t offset);
}  // namespace fault_point_detail

// Whether a kill test watches the steps: what would otherwise go by the
// clock (when a long command yields its locks) then goes by count, so that
// the same run takes the same steps on any machine and under any load.
inline bool FaultPointWatching() { return fault_point_detail::kWatching; }

// Before a sync, creation, rename, truncation or removal.
inline void FaultPoint() {
  if (fault_point_detail::kWatching) [[unlikely]]
    fault_point_detail::Step(-1, nullptr, 0, -1);
}

// Before n bytes of data are written to fd at offset (-1: at its position).
inline void FaultPointWrite(int fd, const void* data, std::size_t n, std::int64_t offset) {
  if (fault_point_detail::kWatching) [[unlikely]]
    fault_point_detail::Step(fd, data, n, offset);
}

}  // namespace tarabuk
