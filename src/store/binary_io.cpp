#include "store/binary_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>

#include "store/store_error.h"
#include "util/cp1250.h"
#include "util/fault_point.h"
#include "util/system_error_text.h"

namespace tarabuk {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  const int err = errno;
  throw StoreError(W(what) + " " + PathText(path) + ": " + SystemErrorText(err));
}

}  // namespace

File::File(const std::string& path, Mode mode) : path_(path) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite:
    case Mode::ReadWhereWritable: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  if (mode == Mode::Create) FaultPoint();
  fd_ = ::open(path.c_str(), flags, 0644);
  writable_ = mode != Mode::Read;
  if (fd_ < 0 && mode == Mode::ReadWhereWritable && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    writable_ = false;
  }
  if (fd_ < 0) fail("Súbor sa nedá otvoriť:", path);
  unsynced_ = mode == Mode::Create;
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(other.fd_), writable_(other.writable_), path_(std::move(other.path_)), unsynced_(other.unsynced_),
      kept_(std::move(other.kept_)), firstPage_(other.firstPage_) {
  other.fd_ = -1;
  other.unsynced_ = false;
  other.firstPage_ = nullptr;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    writable_ = other.writable_;
    path_ = std::move(other.path_);
    unsynced_ = other.unsynced_;
    kept_ = std::move(other.kept_);
    firstPage_ = other.firstPage_;
    other.fd_ = -1;
    other.unsynced_ = false;
    other.firstPage_ = nullptr;
  }
  return *this;
}

std::uint64_t File::sizeOnDisk() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail("Súbor sa nedá čítať:", path_);
  return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t File::size() const {
  const std::uint64_t onDisk = sizeOnDisk();
  return kept_ ? std::max(onDisk, kept_->end()) : onDisk;
}

std::size_t File::readAt(std::uint64_t offset, void* buffer, std::size_t n) const {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("Súbor sa nedá čítať:", path_);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return kept_ ? kept_->overlay(offset, buffer, n, done) : done;
}

void File::readExact(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (readAt(offset, buffer, n) != n)
    throw StoreError(W("Súbor ") + PathText(path_) + W(" je poškodený: končí skôr, ako má."));
}

void File::writeAt(std::uint64_t offset, const void* data, std::size_t n) {
  if (kept_) {
    kept_->write(offset, data, n);
    return;
  }
  writeThrough(offset, data, n);
}

void File::keepWrites() {
  if (!kept_) kept_ = std::make_unique<KeptWrites>();
}

void File::writeKept() {
  if (!kept_) return;
  kept_->writeOut([this](std::uint64_t offset, const std::vector<unsigned char>& bytes) {
    writeThrough(offset, bytes.data(), bytes.size());
  });
  kept_.reset();
}

void File::writeThrough(std::uint64_t offset, const void* data, std::size_t n) {
  const auto* in = static_cast<const char*>(data);
  FaultPointWrite(fd_, data, n, static_cast<std::int64_t>(offset));
  unsynced_ = true;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("Do súboru sa nedá zapisovať:", path_);
    }
    done += static_cast<std::size_t>(r);
  }
}

void File::truncate(std::uint64_t size) {
  // Nothing truncates while writes are kept; what lay past the new end
  // would come back when they are written.
  if (kept_) throw StoreError("File " + PathText(path_) + " truncated while its writes are kept");
  FaultPoint();
  unsynced_ = true;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) fail("Do súboru sa nedá zapisovať:", path_);
}

void File::sync() {
  if (fd_ < 0 || !unsynced_ || !writable_) return;
  FaultPoint();
  if (::fdatasync(fd_) != 0) fail("Do súboru sa nedá zapisovať:", path_);
  unsynced_ = false;
}

std::uint32_t File::currentU32(std::size_t offset) const {
  constexpr std::size_t kPage = 4096;
  if (!firstPage_ && offset + 4 <= kPage && size() >= offset + 4) {
    // The page stays mapped while the file is open; only a file cut to
    // nothing under it could make reading it fail.
    void* p = ::mmap(nullptr, kPage, PROT_READ, MAP_SHARED, fd_, 0);
    if (p != MAP_FAILED) firstPage_ = static_cast<const unsigned char*>(p);
  }
  if (firstPage_ && offset + 4 <= kPage) return GetU32(firstPage_ + offset);
  unsigned char b[4] = {};
  readAt(offset, b, 4);
  return GetU32(b);
}

void File::close() {
  if (firstPage_) {
    ::munmap(const_cast<unsigned char*>(firstPage_), 4096);
    firstPage_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool File::tryLock(bool exclusive) {
  return ::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

bool File::isNamedBy(const std::string& path) const {
  struct stat mine {}, named {};
  if (fd_ < 0 || ::fstat(fd_, &mine) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool File::lockWaiting(bool exclusive, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (tryLock(exclusive)) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// Past the largest table file: the byte exists only as a lock.
constexpr off_t kHeaderLockOffset = 0x40000000;

bool headerLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kHeaderLockOffset;
  lock.l_len = 1;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

void File::lockHeader() {
  if (!headerLock(fd_, F_WRLCK)) fail("Tabuľku sa nepodarilo zamknúť na zápis:", path_);
}

void File::lockHeaderShared() {
  if (!headerLock(fd_, F_RDLCK)) fail("Tabuľku sa nepodarilo zamknúť na čítanie:", path_);
}

void File::unlockHeader() {
  if (fd_ >= 0) headerLock(fd_, F_UNLCK);
}

bool MarkModified(const std::string& path) {
  return ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0;
}

}  // namespace tarabuk
