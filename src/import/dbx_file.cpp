#include "import/dbx_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "util/cp1250.h"
#include "util/system_error_text.h"
#include "util/path_text.h"

namespace tarabuk {
namespace {

// Windows large enough that a folder's texts, read one after another, cost
// few system calls, and small enough that the few of them stay in the
// processor's cache while their bytes are copied out.
constexpr std::size_t kWindow = 64 * 1024;
constexpr std::size_t kWindows = 4;
constexpr std::uint64_t kAlign = 4096;

// Opens for reading without waiting; -1 unless it is a regular file.
int openRegular(const std::filesystem::path& path, std::uint64_t* size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  if (size) *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

bool writeLockedByOthers(int fd) {
  struct flock fl{};
  fl.l_type = F_RDLCK;  // what would stand in the way of a reader: a write lock
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file
#ifdef F_OFD_GETLK
  // Sees classic locks of other processes and open-file-description locks of
  // anyone else, this process included.
  if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) return fl.l_type != F_UNLCK;
  if (errno != EINVAL) return true;
  fl = {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
#endif
  if (::fcntl(fd, F_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

}  // namespace

bool StoreFileReadableNow(const std::filesystem::path& path) {
  const int fd = openRegular(path, nullptr);
  if (fd < 0) return false;
  const bool locked = writeLockedByOthers(fd);
  ::close(fd);
  return !locked;
}

std::optional<DbxFile> DbxFile::open(const std::filesystem::path& path, bool cached) {
  std::uint64_t size = 0;
  const int fd = openRegular(path, &size);
  if (fd < 0) return std::nullopt;
  return DbxFile(fd, size, path, cached);
}

DbxFile::DbxFile(int fd, std::uint64_t size, std::filesystem::path path, bool cached)
    : fd_(fd), size_(size), path_(std::move(path)), cached_(cached) {}

DbxFile::DbxFile(DbxFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      path_(std::move(other.path_)),
      cached_(other.cached_),
      windows_(std::move(other.windows_)),
      clock_(other.clock_),
      last_(other.last_),
      large_(std::move(other.large_)) {}

DbxFile& DbxFile::operator=(DbxFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    path_ = std::move(other.path_);
    cached_ = other.cached_;
    windows_ = std::move(other.windows_);
    clock_ = other.clock_;
    last_ = other.last_;
    large_ = std::move(other.large_);
  }
  return *this;
}

DbxFile::~DbxFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t DbxFile::readAt(std::uint64_t pos, std::size_t n, unsigned char* out) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(pos + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0)
      throw DbxError(W("Súbor „") + PathText(path_) + W("“ sa nedá čítať: ") + SystemErrorText(errno));
    if (r == 0) break;  // shorter now than when it was opened
    got += static_cast<std::size_t>(r);
  }
  return got;
}

bool DbxFile::readDirect(std::uint64_t pos, std::size_t n, void* out) {
  return readAt(pos, n, static_cast<unsigned char*>(out)) == n;
}

DbxFile::Window& DbxFile::fill(std::uint64_t pos) {
  if (windows_.empty()) windows_.resize(kWindows);
  Window& w = *std::min_element(windows_.begin(), windows_.end(),
                                [](const Window& a, const Window& b) { return a.used < b.used; });
  w.data.resize(kWindow);
  w.pos = pos & ~std::uint64_t(kAlign - 1);
  w.len = 0;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - w.pos));
  w.len = readAt(w.pos, want, w.data.data());
  return w;
}

const unsigned char* DbxFile::view(std::uint64_t pos, std::size_t n) {
  static constexpr unsigned char kNothing = 0;
  if (pos > size_ || n > size_ - pos) return nullptr;
  if (n == 0) return &kNothing;
  if (!cached_ || n > kWindow - kAlign) {
    large_.resize(n);
    return readAt(pos, n, large_.data()) == n ? large_.data() : nullptr;
  }
  // Reads come in runs on one window: the one read last is tried first.
  Window* hit = nullptr;
  if (last_ < windows_.size() && pos >= windows_[last_].pos && pos + n <= windows_[last_].pos + windows_[last_].len)
    hit = &windows_[last_];
  for (std::size_t i = 0; !hit && i < windows_.size(); ++i)
    if (pos >= windows_[i].pos && pos + n <= windows_[i].pos + windows_[i].len) hit = &windows_[i];
  if (!hit) {
    hit = &fill(pos);
    if (pos + n > hit->pos + hit->len) return nullptr;
  }
  hit->used = ++clock_;
  last_ = static_cast<std::size_t>(hit - windows_.data());
  return hit->data.data() + (pos - hit->pos);
}

bool DbxFile::read(std::uint64_t pos, std::size_t n, void* out) {
  if (pos > size_ || n > size_ - pos) return false;
  if (n == 0) return true;
  if (!cached_ || n > kWindow - kAlign) return readDirect(pos, n, out);
  const unsigned char* bytes = view(pos, n);
  if (!bytes) return false;
  std::memcpy(out, bytes, n);
  return true;
}

std::optional<std::uint32_t> DbxFile::u32(std::uint64_t pos) {
  unsigned char b[4];
  if (!read(pos, 4, b)) return std::nullopt;
  return LoadU32(b);
}

}  // namespace tarabuk
