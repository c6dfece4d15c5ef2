#include "store/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "util/fault_point.h"

namespace tarabuk {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // close() can report a late write error; it must not go unnoticed.
  void close(const std::string& what) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowErrno(what);
  }

 private:
  int fd_;
};

void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  FaultPointWrite(fd, bytes.data(), bytes.size(), -1);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(what);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename itself has succeeded; this only hastens it
  FaultPoint();
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno(path.string());
  }
  Fd fd(raw);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(path.string());
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

void ReplaceFile(const std::filesystem::path& given, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::path path = given;
  if (std::filesystem::is_symlink(given, ec)) path = std::filesystem::weakly_canonical(given, ec);
  if (ec) path = given;
  const std::string what = given.string();

  // The old file must itself accept writing: a read-only settings file is a
  // refusal, not something to replace behind the user's back.
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) ThrowErrno(what);
  if (exists) {
    if (S_ISDIR(old.st_mode)) throw std::system_error(EISDIR, std::generic_category(), what);
    Fd probe(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (probe.get() < 0) ThrowErrno(what);
  }

  const std::filesystem::path folder = path.parent_path();
  std::string tmpl = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  FaultPoint();
  const int tmp = ::mkstemp(tmpl.data());
  if (tmp < 0) {
    if (!exists) ThrowErrno(what);
    // A writable file in a folder that allows no new files: rewrite in place.
    FaultPoint();
    Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0) ThrowErrno(what);
    WriteAll(fd.get(), bytes, what);
    FaultPoint();
    if (::fsync(fd.get()) != 0) ThrowErrno(what);
    fd.close(what);
    return;
  }

  Fd fd(tmp);
  try {
    WriteAll(fd.get(), bytes, what);
    if (::fchmod(fd.get(), exists ? (old.st_mode & 07777) : NewFileMode()) != 0) ThrowErrno(what);
    FaultPoint();
    if (::fsync(fd.get()) != 0) ThrowErrno(what);
    fd.close(what);
    FaultPoint();
    if (::rename(tmpl.c_str(), path.c_str()) != 0) ThrowErrno(what);
  } catch (...) {
    ::unlink(tmpl.c_str());
    throw;
  }
  SyncFolder(folder);
}

}  // namespace tarabuk
