#include "util/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "util/atomic_file.h"
#include "util/fault_point.h"
#include "util/unique_fd.h"

namespace tarabuk {

namespace {

[[noreturn]] void ThrowErrno(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A writable file in a folder that allows no new files.
void RewriteInPlace(const std::filesystem::path& path, std::string_view bytes, const std::string& what) {
  FaultPoint();
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (fd.get() < 0) ThrowErrno(errno, what);
  if (const int err = WriteFully(fd.get(), bytes.data(), bytes.size())) ThrowErrno(err, what);
  FaultPoint();
  if (::fsync(fd.get()) != 0) ThrowErrno(errno, what);
  if (const int err = fd.close()) ThrowErrno(err, what);
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno(errno, path.string());
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path.string());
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
  if (!exists && errno != ENOENT) ThrowErrno(errno, what);
  if (exists) {
    if (S_ISDIR(old.st_mode)) ThrowErrno(EISDIR, what);
    UniqueFd probe(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (probe.get() < 0) ThrowErrno(errno, what);
  }

  const std::filesystem::path pattern = path.parent_path() / ("." + path.filename().string() + ".XXXXXX");
  std::optional<AtomicFileWriter> writer;
  try {
    writer.emplace(AtomicFileWriter::WithUniqueTemp(path, pattern));
  } catch (const std::system_error& e) {
    if (!exists) ThrowErrno(e.code().value(), what);
    RewriteInPlace(path, bytes, what);
    return;
  }
  try {
    writer->write(bytes);
    writer->setMode(exists ? (old.st_mode & 07777) : NewFileMode());
    writer->commit();
  } catch (const std::system_error& e) {
    ThrowErrno(e.code().value(), what);
  }
}

}  // namespace tarabuk
