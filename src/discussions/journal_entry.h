#pragma once
// The move journal's entry as it lies in its file, written by the sorting run
// and read by its rerun and by the check: "TARABUK-MOVE " and the length of
// the entry on one line, then the entry: a kind, then items, each as its
// length, a colon and its bytes. A note of many moves (kind 'B') spans many
// pages of the file, and a kill can cut its write between them: its first
// item is a check sum of the items after it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

inline constexpr char kBatchEntry = 'B';

class JournalEntry {
public:
  explicit JournalEntry(char kind) : kind_(kind) {}
  JournalEntry& add(const std::string& item);
  JournalEntry& add(std::int64_t n) { return add(std::to_string(n)); }
  // The entry with its first line, as the file holds it.
  std::string bytes() const;

private:
  char kind_;
  std::string items_;
};

struct ReadJournalEntry {
  char kind = 0;
  std::vector<std::string> items;
  // Item i as a whole number; nothing when it is none.
  std::optional<std::int64_t> number(std::size_t i) const;
};

// Nothing for bytes that are no whole entry: torn, foreign, or a note of
// many moves whose check sum does not match.
std::optional<ReadJournalEntry> ParseJournalEntry(std::string_view bytes);
// The entry of a journal file; nothing when there is none or it is no whole
// entry. At most 64 MB are read.
std::optional<ReadJournalEntry> ReadJournalFile(const std::filesystem::path& path);

}  // namespace tarabuk
