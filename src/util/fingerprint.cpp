#include "util/fingerprint.h"

#include <array>
#include <bit>
#include <algorithm>
#include <cstring>

#include "util/fnv_hash.h"

namespace tarabuk {
namespace {

constexpr std::uint64_t kWordMul = 0x9E3779B97F4A7C15ull;

std::string hex16(std::uint64_t h) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kDigits[h & 15];
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Each byte as the fingerprint counts it: ASCII letters upper-cased, digits
// as they are, every other byte 0 (left out).
constexpr std::array<unsigned char, 256> kFolded = [] {
  std::array<unsigned char, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'a' + 'A');
  return t;
}();

std::uint64_t mixWord(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * kWordMul;
  return h ^ (h >> 29);
}

}  // namespace

std::string TextFingerprint(std::string_view text) {
  // The letters and digits are gathered without a branch per byte, then
  // hashed eight at a time: a message's text is read once, quickly, by
  // every import that must tell it apart. The hash is fixed by this code,
  // so that stored fingerprints read the same in every later version.
  unsigned char kept[4096 + 8];
  std::size_t n = 0;
  std::uint64_t h = kFnvBasis, count = 0;
  const auto hashWords = [&](std::size_t upTo) {
    for (std::size_t i = 0; i + 8 <= upTo; i += 8) {
      // Little-endian whatever the machine, so that the hash is the same
      // everywhere.
      std::uint64_t word = 0;
      if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&word, kept + i, 8);
      else
        for (int b = 7; b >= 0; --b) word = (word << 8) | kept[i + static_cast<std::size_t>(b)];
      h = mixWord(h, word);
    }
  };
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.size(), at + (4096 - n));
    for (; at < end; ++at) {
      const unsigned char c = kFolded[static_cast<unsigned char>(text[at])];
      kept[n] = c;
      n += c != 0;
    }
    const std::size_t whole = n & ~std::size_t{7};
    hashWords(whole);
    count += whole;
    std::memmove(kept, kept + whole, n - whole);
    n -= whole;
  }
  // The last letters, fewer than eight, one at a time, then their count.
  h = Fnv1a(kept, n, h);
  count += n;
  return hex16(mixWord(h, count));
}

std::string MessageIdHash(std::string_view id) {
  while (!id.empty() && isBlank(id.front())) id.remove_prefix(1);
  while (!id.empty() && isBlank(id.back())) id.remove_suffix(1);
  if (id.size() >= 2 && id.front() == '<') {
    const auto close = id.find('>');
    if (close != std::string_view::npos) id = id.substr(1, close - 1);
  }
  while (!id.empty() && isBlank(id.front())) id.remove_prefix(1);
  while (!id.empty() && isBlank(id.back())) id.remove_suffix(1);
  if (id.empty()) return {};
  // FNV-1a: fixed by its definition, so that stored hashes read the same on
  // every machine and in every later version.
  return hex16(Fnv1a(id));
}

}  // namespace tarabuk
