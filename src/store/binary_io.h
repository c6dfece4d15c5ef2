#pragma once
// Little-endian numbers in byte buffers, and whole reads and writes at a
// position of an open file, for the dBASE files.
#include <cstdint>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "store/kept_writes.h"

namespace tarabuk {

inline std::uint16_t GetU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint64_t GetU64(const unsigned char* p) { return GetU32(p) | (std::uint64_t{GetU32(p + 4)} << 32); }
inline void PutU64(unsigned char* p, std::uint64_t v) {
  PutU32(p, static_cast<std::uint32_t>(v));
  PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
// A file time (struct stat's st_mtim) in nanoseconds since the epoch.
inline std::uint64_t TimeNs(const struct timespec& t) {
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(t.tv_nsec);
}

// An open file descriptor that closes itself. Reads and writes are whole or
// throw a StoreError naming the file.
class File {
public:
  // ReadWhereWritable opens for writing, or only for reading where the file,
  // its folder or the medium allows no writes.
  enum class Mode { Read, ReadWrite, ReadWhereWritable, Create };
  File() = default;
  File(const std::string& path, Mode mode);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  bool writable() const { return writable_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  std::uint64_t size() const;
  // The size the file has on disk, without the writes kept.
  std::uint64_t sizeOnDisk() const;
  // Reads up to n bytes at offset; returns how many were there.
  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const;
  // Reads exactly n bytes or throws "damaged file".
  void readExact(std::uint64_t offset, void* buffer, std::size_t n) const;
  void writeAt(std::uint64_t offset, const void* data, std::size_t n);
  void truncate(std::uint64_t size);
  // From here on, writes are kept in memory (reads and size() see them)
  // until writeKept() writes them or dropKept() forgets them.
  void keepWrites();
  bool keepsWrites() const { return kept_ != nullptr; }
  std::size_t keptBytes() const { return kept_ ? kept_->bytes() : 0; }
  // Writes what was kept, highest offset first, and writes directly again.
  // When a write fails, what was not written stays kept.
  void writeKept();
  void dropKept() { kept_.reset(); }
  // Forgets the kept writes at and after offset.
  void dropKeptFrom(std::uint64_t offset) {
    if (kept_) kept_->forgetFrom(offset);
  }
  // Makes what this object wrote durable; a file it has not changed since
  // the last sync costs no disk flush.
  void sync();
  void close();
  // Whether path names this open file still (and not a file put in its place).
  bool isNamedBy(const std::string& path) const;
  // flock: false when another process holds a conflicting lock.
  bool tryLock(bool exclusive);
  // flock, waiting up to seconds for a conflicting lock to go.
  bool lockWaiting(bool exclusive, double seconds);
  // A write lock on one byte far past any data, as dBASE locks a table's
  // header while it appends: waits while another open file holds it. Held
  // by this open file (not the process), so two opens in one process
  // exclude each other as well. The file must be open for writing.
  void lockHeader();
  // The same byte locked for reading, as a reader that must see no write
  // half done takes it (the check of a table): writers wait while it is
  // held. The lock goes with the file.
  void lockHeaderShared();
  void unlockHeader();
  // The little-endian number at offset of the file's first page as the file
  // holds it now, also when another program has just written it: read
  // through a shared mapping of that page, which costs no system call.
  std::uint32_t currentU32(std::size_t offset) const;

private:
  int fd_ = -1;
  bool writable_ = false;
  std::string path_;
  bool unsynced_ = false;  // written, truncated or created since the last sync
  std::unique_ptr<KeptWrites> kept_;
  void writeThrough(std::uint64_t offset, const void* data, std::size_t n);
  mutable const unsigned char* firstPage_ = nullptr;  // mapped when first asked for
};

// Sets the file's modification time to now; false when it cannot.
bool MarkModified(const std::string& path);

}  // namespace tarabuk
