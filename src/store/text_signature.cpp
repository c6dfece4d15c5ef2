#include "store/text_signature.h"

#include <algorithm>

#include "util/text.h"

namespace tarabuk {
namespace {

// Multiplicative hashing of the piece with its column in the top byte.
inline std::uint32_t bitOf(std::uint32_t columnBits, std::uint32_t piece) {
  return ((piece | columnBits) * 0x9E3779B1u) >> (32 - kSignatureBitsLog2);
}

// Transposes a 64 x 64 bit matrix in place: bit j of row i goes to bit i of
// row j (Hacker's Delight, 7-3).
void transpose64(std::uint64_t* a) {
  std::uint64_t m = 0x00000000FFFFFFFFull;
  for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
    for (int k = 0; k < 64; k = (k + j + 1) & ~j) {
      const std::uint64_t t = ((a[k] >> j) ^ a[k + j]) & m;
      a[k] ^= t << j;
      a[k + j] ^= t;
    }
  }
}

}  // namespace

void AddTextPieces(TextColumn column, std::string_view text, std::uint64_t* signature) {
  if (text.size() < kPieceLength) return;
  const std::uint32_t columnBits = static_cast<std::uint32_t>(column) << 24;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::uint32_t piece = (std::uint32_t{kUpperCaseCE[p[0]]} << 8) | kUpperCaseCE[p[1]];
  for (std::size_t i = 2; i < text.size(); ++i) {
    piece = ((piece << 8) | kUpperCaseCE[p[i]]) & 0xFFFFFFu;
    const std::uint32_t bit = bitOf(columnBits, piece);
    signature[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

void AddSearchBits(TextColumn column, std::string_view upper, std::vector<std::uint32_t>& bits) {
  if (upper.size() < kPieceLength) return;
  const std::uint32_t columnBits = static_cast<std::uint32_t>(column) << 24;
  const auto* p = reinterpret_cast<const unsigned char*>(upper.data());
  for (std::size_t i = 2; i < upper.size(); ++i) {
    const std::uint32_t piece = (std::uint32_t{p[i - 2]} << 16) | (std::uint32_t{p[i - 1]} << 8) | p[i];
    const std::uint32_t bit = bitOf(columnBits, piece);
    if (std::find(bits.begin(), bits.end(), bit) == bits.end()) bits.push_back(bit);
  }
}

void AddToChunk(const std::uint64_t* const* signatures, std::uint64_t* chunk) {
  std::uint64_t m[64];
  for (std::size_t w = 0; w < kSignatureWords; ++w) {
    std::uint64_t any = 0;
    for (std::uint32_t b = 0; b < kBlocksPerChunk; ++b) {
      m[b] = signatures[b] ? signatures[b][w] : 0;
      any |= m[b];
    }
    if (any == 0) continue;
    transpose64(m);
    std::uint64_t* out = chunk + w * 64;
    for (int j = 0; j < 64; ++j) out[j] |= m[j];
  }
}

}  // namespace tarabuk
