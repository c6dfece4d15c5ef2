#pragma once
// Writes to one file kept in memory instead of written, so that many small
// writes of a long command go out as a few large ones. Reads of the file see
// them as if they were written. Overlapping and touching writes are joined
// into one piece; the pieces go out from the highest offset down, so a
// file's header, which says how much of what follows counts, lands after
// what it counts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace tarabuk {

class KeptWrites {
public:
  void write(std::uint64_t offset, const void* data, std::size_t n);
  // Lays the kept bytes over what was read from the file at offset: got of
  // the n bytes came from the file. Returns how many bytes the file holds
  // there with the kept writes: bytes between the file's end and a kept
  // piece read as zeros, as a hole in a file does.
  std::size_t overlay(std::uint64_t offset, void* buffer, std::size_t n, std::size_t got) const;
  // Where the last kept piece ends; 0 when none is kept.
  std::uint64_t end() const;
  std::size_t bytes() const { return bytes_; }
  bool empty() const { return pieces_.empty(); }
  // Hands every piece to write, highest offset first, then forgets each
  // piece that was written; a piece whose write throws is kept with those
  // below it.
  void writeOut(const std::function<void(std::uint64_t offset, const std::vector<unsigned char>& bytes)>& write);
  void clear();
  // Forgets what is kept at and after offset.
  void forgetFrom(std::uint64_t offset);

private:
  std::map<std::uint64_t, std::vector<unsigned char>> pieces_;  // by offset; none overlap or touch
  std::size_t bytes_ = 0;
};

}  // namespace tarabuk
