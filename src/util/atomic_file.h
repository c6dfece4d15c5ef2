#pragma once
// Replacing a file so that a crash leaves either the old contents or the new,
// never a mix: the bytes go to a temporary file beside it, are synced, renamed
// over it, and the folder is synced so that the rename lasts. Each step passes
// its fault point, so the kill tests can end the process between any two.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <utility>

#include "util/unique_fd.h"

namespace tarabuk {

// Writes all n bytes to fd at its position: 0, or the errno of the failure.
int WriteFully(int fd, const void* data, std::size_t n);

// Syncs a folder so that a rename or creation in it survives a crash; an
// empty path is the current folder. Best effort: where the folder cannot be
// opened the change itself has already happened.
void SyncFolder(const std::filesystem::path& folder);

// A temporary file being written in place of a target: commit() puts it in
// the target's place; one given up, or dropped before its commit, is removed.
// Every failure throws std::system_error with the errno, the temporary file
// already gone; the target is as it was.
class AtomicFileWriter {
 public:
  // A temporary file of a unique name made from pattern (a path beside the
  // target ending in XXXXXX), with the permission bits 0600 until setMode().
  static AtomicFileWriter WithUniqueTemp(std::filesystem::path target, std::filesystem::path pattern);
  // A temporary file of a fixed name, created with createMode under the
  // umask; one a crash left behind is emptied and used again.
  static AtomicFileWriter WithFixedTemp(std::filesystem::path target, std::filesystem::path temp,
                                        mode_t createMode);

  AtomicFileWriter(AtomicFileWriter&& other) noexcept
      : target_(std::move(other.target_)), temp_(std::exchange(other.temp_, {})), fd_(std::move(other.fd_)) {}
  AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
  ~AtomicFileWriter() { abandon(); }

  // The permission bits the file will have in the target's place.
  void setMode(mode_t mode);
  void write(const void* data, std::size_t n);
  void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
  // Syncs the temporary file, renames it over the target and syncs the folder.
  void commit();
  // Removes the temporary file; the target stays as it was.
  void abandon() noexcept;

  const std::filesystem::path& tempPath() const { return temp_; }

 private:
  AtomicFileWriter(std::filesystem::path target, std::filesystem::path temp, UniqueFd fd)
      : target_(std::move(target)), temp_(std::move(temp)), fd_(std::move(fd)) {}
  [[noreturn]] void fail(int err);

  std::filesystem::path target_;
  std::filesystem::path temp_;  // empty once committed or given up
  UniqueFd fd_;
};

}  // namespace tarabuk
