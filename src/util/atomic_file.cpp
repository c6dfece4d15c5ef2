#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "util/fault_point.h"

namespace tarabuk {

namespace {

[[noreturn]] void throwErrno(int err) { throw std::system_error(err, std::generic_category()); }

}  // namespace

int WriteFully(int fd, const void* data, std::size_t n) {
  FaultPointWrite(fd, data, n, -1);
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  FaultPoint();
  ::fsync(fd);
  ::close(fd);
}

AtomicFileWriter AtomicFileWriter::WithUniqueTemp(std::filesystem::path target, std::filesystem::path pattern) {
  std::string name = pattern.string();
  FaultPoint();
  UniqueFd fd(::mkstemp(name.data()));
  if (fd.get() < 0) throwErrno(errno);
  return AtomicFileWriter(std::move(target), std::move(name), std::move(fd));
}

AtomicFileWriter AtomicFileWriter::WithFixedTemp(std::filesystem::path target, std::filesystem::path temp,
                                                 mode_t createMode) {
  FaultPoint();
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, createMode));
  if (fd.get() < 0) throwErrno(errno);
  return AtomicFileWriter(std::move(target), std::move(temp), std::move(fd));
}

void AtomicFileWriter::fail(int err) {
  abandon();
  throwErrno(err);
}

void AtomicFileWriter::setMode(mode_t mode) {
  if (::fchmod(fd_.get(), mode) != 0) fail(errno);
}

void AtomicFileWriter::write(const void* data, std::size_t n) {
  if (const int err = WriteFully(fd_.get(), data, n)) fail(err);
}

void AtomicFileWriter::commit() {
  FaultPoint();
  if (::fsync(fd_.get()) != 0) fail(errno);
  if (const int err = fd_.close()) fail(err);
  FaultPoint();
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
  temp_.clear();
  SyncFolder(target_.parent_path());
}

void AtomicFileWriter::abandon() noexcept {
  fd_.reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace tarabuk
