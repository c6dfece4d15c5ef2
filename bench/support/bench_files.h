#pragma once
// Files and process figures for the store benchmarks: a scratch folder under
// /tmp removed at the end, copies of table files, whole-file reads and the
// resident-set figures of /proc/self/status.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarabuk::bench {

// The benchmark's scratch folder, made on first use; RemoveScratch deletes it.
const std::filesystem::path& Scratch();
void RemoveScratch();

// Copies every file of from into to (made empty first), keeping the
// modification times so that index files stay as current as they were, and
// makes the copies durable.
void CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// Reads each file whole and writes it to folder as a new file made durable
// with fdatasync: the least that rewriting the files costs. Returns the bytes.
std::uint64_t RewriteFiles(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder,
                           std::vector<char>& buffer);

// Writes bytes to a new file in pieces of a few megabytes and makes it
// durable with fdatasync. Returns the bytes.
std::uint64_t WriteFileDurably(const std::filesystem::path& file, const std::vector<char>& bytes);

// The files of a folder whose names end in one of the extensions (any case).
std::vector<std::filesystem::path> FilesWithExtensions(const std::filesystem::path& folder,
                                                       const std::vector<std::string>& extensions);
std::uint64_t TotalSize(const std::vector<std::filesystem::path>& files);

// Reads the whole file into buffer (resized to fit) with plain read() calls.
std::size_t ReadWholeFile(const std::filesystem::path& file, std::vector<char>& buffer);

// VmRSS and VmHWM of this process in KiB.
struct ResidentSet {
  std::int64_t rssKiB = 0, peakKiB = 0;
};
ResidentSet ReadResidentSet();

// Runs this program again with args and returns what it printed on standard
// output (a fresh process, so that its memory figures are its own).
std::string RunSelf(const std::vector<std::string>& args);

}  // namespace tarabuk::bench
