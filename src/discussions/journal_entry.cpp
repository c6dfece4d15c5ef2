#include "discussions/journal_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include "util/fnv_hash.h"

namespace tarabuk {
namespace {

constexpr std::string_view kMagic = "TARABUK-MOVE ";
constexpr std::size_t kMostBytes = 64u << 20;

std::uint64_t checkSum(std::string_view bytes) { return Fnv1a(bytes); }

// A length: digits only.
std::optional<std::size_t> length(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::size_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

JournalEntry& JournalEntry::add(const std::string& item) {
  items_ += std::to_string(item.size()) + ":" + item;
  return *this;
}

std::string JournalEntry::bytes() const {
  std::string text(1, kind_);
  if (kind_ == kBatchEntry) {
    const std::string sum = std::to_string(checkSum(items_));
    text += std::to_string(sum.size()) + ":" + sum;
  }
  text += items_;
  return std::string(kMagic) + std::to_string(text.size()) + "\n" + text;
}

std::optional<std::int64_t> ReadJournalEntry::number(std::size_t i) const {
  if (i >= items.size()) return std::nullopt;
  std::string_view s = items[i];
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  const auto n = length(s);
  if (!n) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*n) : static_cast<std::int64_t>(*n);
}

std::optional<ReadJournalEntry> ParseJournalEntry(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  const auto eol = bytes.find('\n', kMagic.size());
  if (eol == std::string_view::npos) return std::nullopt;
  const auto size = length(bytes.substr(kMagic.size(), eol - kMagic.size()));
  if (!size || *size < 1 || bytes.size() - eol - 1 < *size) return std::nullopt;
  const std::string_view text = bytes.substr(eol + 1, *size);
  ReadJournalEntry e;
  e.kind = text[0];
  for (std::size_t at = 1; at < text.size();) {
    const auto colon = text.find(':', at);
    if (colon == std::string_view::npos) return std::nullopt;
    const auto n = length(text.substr(at, colon - at));
    if (!n || text.size() - colon - 1 < *n) return std::nullopt;
    e.items.emplace_back(text.substr(colon + 1, *n));
    at = colon + 1 + *n;
    if (e.kind == kBatchEntry && e.items.size() == 1 && e.items[0] != std::to_string(checkSum(text.substr(at))))
      return std::nullopt;
  }
  return e;
}

std::optional<ReadJournalEntry> ReadJournalFile(const std::filesystem::path& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[4096];
  for (;;) {
    const ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(r));
    if (bytes.size() > kMostBytes) break;
  }
  ::close(fd);
  return ParseJournalEntry(bytes);
}

}  // namespace tarabuk
