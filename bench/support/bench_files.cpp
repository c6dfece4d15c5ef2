#include "support/bench_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace tarabuk::bench {
namespace {

std::optional<fs::path>& scratchPath() {
  static std::optional<fs::path> path;
  return path;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const fs::path& Scratch() {
  auto& p = scratchPath();
  if (!p) {
    std::string pattern = (fs::temp_directory_path() / "tarabuk-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder in /tmp");
    p = fs::path(pattern);
  }
  return *p;
}

void RemoveScratch() {
  auto& p = scratchPath();
  if (!p) return;
  std::error_code ec;
  fs::remove_all(*p, ec);
  p.reset();
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    const fs::path target = to / e.path().filename();
    fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
    fs::last_write_time(target, fs::last_write_time(e.path()));
    // On disk before anything is timed, so that write-back of the copy does
    // not run during the measurement.
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
}

std::uint64_t RewriteFiles(const std::vector<fs::path>& files, const fs::path& folder, std::vector<char>& buffer) {
  std::uint64_t bytes = 0;
  for (const auto& f : files) {
    const std::size_t n = ReadWholeFile(f, buffer);
    const fs::path target = folder / (f.filename().string() + ".copy");
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + target.string());
    std::size_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(fd, buffer.data() + done, n - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::fdatasync(fd);
    ::close(fd);
    bytes += n;
  }
  return bytes;
}

std::uint64_t WriteFileDurably(const fs::path& file, const std::vector<char>& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + file.string());
  constexpr std::size_t kPiece = 4u << 20;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, std::min(kPiece, bytes.size() - done));
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::fdatasync(fd);
  ::close(fd);
  return done;
}

std::vector<fs::path> FilesWithExtensions(const fs::path& folder, const std::vector<std::string>& extensions) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = lower(e.path().extension().string());
    for (const auto& want : extensions)
      if (ext == lower(want)) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::uint64_t TotalSize(const std::vector<fs::path>& files) {
  std::uint64_t n = 0;
  for (const auto& f : files) n += fs::file_size(f);
  return n;
}

std::size_t ReadWholeFile(const fs::path& file, std::vector<char>& buffer) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  const auto size = static_cast<std::size_t>(fs::file_size(file));
  if (buffer.size() < size) buffer.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer.data() + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done;
}

ResidentSet ReadResidentSet() {
  std::ifstream in("/proc/self/status");
  ResidentSet r;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    std::int64_t kib = 0;
    s >> key >> kib;
    if (key == "VmRSS:") r.rssKiB = kib;
    if (key == "VmHWM:") r.peakKiB = kib;
  }
  return r;
}

std::string RunSelf(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // Through /proc, so that a program rebuilt while it runs still finds itself.
  const std::string self = "/proc/self/exe";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(self.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("cannot start " + self);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

}  // namespace tarabuk::bench
