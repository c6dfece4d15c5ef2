#pragma once
// Another program run as a child process, its output discarded: how a
// benchmark times a peer that is a command-line tool.
#include <string>
#include <vector>

namespace tarabuk::bench {

// Runs program with args (no shell) and waits for it. Its standard output and
// standard error go to /dev/null. Returns its exit status, or -1 when it could
// not be started or did not exit normally.
int RunProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace tarabuk::bench
