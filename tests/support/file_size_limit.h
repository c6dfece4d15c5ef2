#pragma once
// A full disk for this process: while a FileSizeLimit lives, a write that
// would make any file longer than the limit fails with EFBIG (SIGXFSZ is
// ignored so the process is not killed), as a write to a full disk fails.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace tarabuk::test {

class FileSizeLimit {
public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit before_{};
  struct sigaction action_ {};
};

}  // namespace tarabuk::test
