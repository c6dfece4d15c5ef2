#pragma once
// FNV-1a over bytes, 64 bits: fixed by its definition, so that a hash stored
// in a file reads the same on every machine and in every later version. And
// a finishing mix for a hash whose low bits a hash table uses.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarabuk {

inline constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

inline std::uint64_t Fnv1a(const unsigned char* bytes, std::size_t n, std::uint64_t h = kFnvBasis) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * kFnvPrime;
  return h;
}

inline std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t h = kFnvBasis) {
  return Fnv1a(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), h);
}

// The first half of MurmurHash3's finalizer: every bit of h reaches the low
// ones.
inline std::uint64_t MixHashBits(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

}  // namespace tarabuk
