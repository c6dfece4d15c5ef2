#include "store/kept_writes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tarabuk {

void KeptWrites::write(std::uint64_t offset, const void* data, std::size_t n) {
  if (n == 0) return;
  const auto* in = static_cast<const unsigned char*>(data);
  const std::uint64_t end = offset + n;
  // The piece that starts at or before offset, if it reaches it.
  auto first = pieces_.upper_bound(offset);
  if (first != pieces_.begin()) {
    const auto before = std::prev(first);
    const std::uint64_t beforeEnd = before->first + before->second.size();
    if (beforeEnd >= offset) {
      // Within one piece (a header written again) or at its end (the next
      // record, the next text): no other piece can be touched when nothing
      // starts before the new end.
      if (first == pieces_.end() || first->first > end) {
        auto& bytes = before->second;
        const std::size_t at = static_cast<std::size_t>(offset - before->first);
        if (end > beforeEnd) {
          bytes_ += static_cast<std::size_t>(end - beforeEnd);
          bytes.resize(static_cast<std::size_t>(end - before->first));
        }
        std::memcpy(bytes.data() + at, in, n);
        return;
      }
      first = before;
    }
  }
  // Joins every piece the new bytes overlap or touch into one.
  std::uint64_t start = offset, stop = end;
  auto last = first;
  while (last != pieces_.end() && last->first <= end) {
    start = std::min(start, last->first);
    stop = std::max<std::uint64_t>(stop, last->first + last->second.size());
    ++last;
  }
  std::vector<unsigned char> joined(static_cast<std::size_t>(stop - start));
  for (auto it = first; it != last; ++it) {
    std::memcpy(joined.data() + (it->first - start), it->second.data(), it->second.size());
    bytes_ -= it->second.size();
  }
  std::memcpy(joined.data() + (offset - start), in, n);
  pieces_.erase(first, last);
  bytes_ += joined.size();
  pieces_.emplace(start, std::move(joined));
}

std::size_t KeptWrites::overlay(std::uint64_t offset, void* buffer, std::size_t n, std::size_t got) const {
  auto* out = static_cast<unsigned char*>(buffer);
  const std::uint64_t end = offset + n;
  auto it = pieces_.upper_bound(offset);
  if (it != pieces_.begin()) --it;
  std::size_t there = got;
  for (; it != pieces_.end() && it->first < end; ++it) {
    const std::uint64_t from = std::max(offset, it->first);
    const std::uint64_t to = std::min<std::uint64_t>(end, it->first + it->second.size());
    if (from >= to) continue;
    const auto at = static_cast<std::size_t>(from - offset);
    if (at > there) std::memset(out + there, 0, at - there);
    std::memcpy(out + at, it->second.data() + (from - it->first), static_cast<std::size_t>(to - from));
    there = std::max(there, static_cast<std::size_t>(to - offset));
  }
  return there;
}

std::uint64_t KeptWrites::end() const {
  if (pieces_.empty()) return 0;
  const auto& last = *pieces_.rbegin();
  return last.first + last.second.size();
}

void KeptWrites::writeOut(
    const std::function<void(std::uint64_t offset, const std::vector<unsigned char>& bytes)>& write) {
  while (!pieces_.empty()) {
    const auto last = std::prev(pieces_.end());
    write(last->first, last->second);
    bytes_ -= last->second.size();
    pieces_.erase(last);
  }
}

void KeptWrites::forgetFrom(std::uint64_t offset) {
  auto it = pieces_.lower_bound(offset);
  if (it != pieces_.begin()) {
    auto& before = std::prev(it)->second;
    const std::uint64_t start = std::prev(it)->first;
    if (start + before.size() > offset) {
      bytes_ -= static_cast<std::size_t>(start + before.size() - offset);
      before.resize(static_cast<std::size_t>(offset - start));
    }
  }
  for (auto e = it; e != pieces_.end(); ++e) bytes_ -= e->second.size();
  pieces_.erase(it, pieces_.end());
}

void KeptWrites::clear() {
  pieces_.clear();
  bytes_ = 0;
}

}  // namespace tarabuk
