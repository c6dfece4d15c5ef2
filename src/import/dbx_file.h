#pragma once
// One Outlook Express store file (.dbx) opened for one reading: reads that
// never go past the end of the file, and the test whether the file may be
// read at all while Outlook Express could be writing it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarabuk {

// A store file that could not be opened or read. The text is Windows-1250,
// ready for an error box.
class DbxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when path is a regular file that can be opened for reading and no
// other program holds a write lock on any part of it (fcntl record locks,
// classic or open-file-description ones). A program that writes the store
// while we read it would give us a torn picture of it.
bool StoreFileReadableNow(const std::filesystem::path& path);

class DbxFile {
 public:
  // Nothing when the file is missing, no regular file, or cannot be opened.
  // Opening takes no lock and never waits (a FIFO in the file's place is
  // refused, not waited for).
  // cached: keep a few windows of the file for many small reads near each
  // other (a tree walk); without, every read goes to the file (a text chain).
  static std::optional<DbxFile> open(const std::filesystem::path& path, bool cached = true);

  DbxFile(DbxFile&& other) noexcept;
  DbxFile& operator=(DbxFile&& other) noexcept;
  DbxFile(const DbxFile&) = delete;
  DbxFile& operator=(const DbxFile&) = delete;
  ~DbxFile();

  // The size when the file was opened; nothing beyond it is read.
  std::uint64_t size() const { return size_; }

  // Copies the n bytes at pos to out. False, with nothing read, when they do
  // not all lie within the file. Throws DbxError when the system fails to
  // read bytes that are there.
  bool read(std::uint64_t pos, std::size_t n, void* out);

  // The n bytes at pos in place, valid until the next read or view; null
  // when they do not all lie within the file (or the file is shorter now
  // than when it was opened). Throws as read does.
  const unsigned char* view(std::uint64_t pos, std::size_t n);

  // A little-endian 32-bit word at pos; nothing past the end of the file.
  std::optional<std::uint32_t> u32(std::uint64_t pos);

 private:
  struct Window {
    std::vector<unsigned char> data;
    std::uint64_t pos = 0;
    std::size_t len = 0;
    std::uint64_t used = 0;  // when last read from
  };

  DbxFile(int fd, std::uint64_t size, std::filesystem::path path, bool cached);
  bool readDirect(std::uint64_t pos, std::size_t n, void* out);
  Window& fill(std::uint64_t pos);
  // Reads with the system call's errors turned into DbxError; the bytes
  // got, fewer at the end of the file.
  std::size_t readAt(std::uint64_t pos, std::size_t n, unsigned char* out);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::filesystem::path path_;
  bool cached_ = true;
  // A walk reads nodes in one place and records in another: a few windows,
  // the one used longest ago refilled.
  std::vector<Window> windows_;
  std::uint64_t clock_ = 0;
  std::size_t last_ = 0;  // the window read last
  // What view gives of a read that no window serves.
  std::vector<unsigned char> large_;
};

inline std::uint32_t LoadU32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

inline std::uint64_t LoadU64(const unsigned char* p) {
  return std::uint64_t(LoadU32(p)) | (std::uint64_t(LoadU32(p + 4)) << 32);
}

}  // namespace tarabuk
