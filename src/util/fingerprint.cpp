#include "util/fingerprint.h"

namespace tarabuk {
namespace {

// FNV-1a, 64 bits: fixed by its definition, so that the stored hashes read
// the same on every machine and in every later version.
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

std::string hex16(std::uint64_t h) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = kDigits[h & 15];
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string TextFingerprint(std::string_view text) {
  std::uint64_t h = kFnvBasis;
  for (const char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) continue;
    h = (h ^ c) * kFnvPrime;
  }
  return hex16(h);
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
  std::uint64_t h = kFnvBasis;
  for (const char c : id) h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
  return hex16(h);
}

}  // namespace tarabuk
