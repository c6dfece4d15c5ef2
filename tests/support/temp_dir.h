#pragma once
// A fresh folder for one test, removed afterwards.
#include <filesystem>
#include <string>

namespace tarabuk::test {

class TempDir {
public:
  TempDir();
  // In the folder base instead of the temporary folder.
  explicit TempDir(const std::filesystem::path& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

// Runs a shell command and returns what it printed on standard output;
// exitCode gets its exit status.
std::string RunCommand(const std::string& command, int* exitCode = nullptr);

// Bytes of a file, and writing them back.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tarabuk::test
