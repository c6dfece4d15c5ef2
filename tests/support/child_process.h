#pragma once
// A program started as a child process for the fault tests: with its output
// in a file, optionally on a "full disk" (a file size limit, SIGXFSZ
// ignored), with variables added to its environment, and stopped with
// SIGKILL whenever the test likes.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarabuk::test {

class ChildProcess {
public:
  // args[0] is the program; no shell. Standard output and error go to output.
  // environment: "NAME=value" entries for the child alone.
  ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& output,
               std::optional<std::uint64_t> fileSizeLimit = std::nullopt,
               const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the end: the exit status, or minus the signal that ended it.
  int wait();
  // SIGKILL, then wait(); true when the kill ended it (it was still running).
  bool kill();

private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A folder for many quick trials: on a memory file system where there is one,
// so that the program's syncs cost nothing, else in the temporary folder.
std::filesystem::path FastTempBase();

}  // namespace tarabuk::test
