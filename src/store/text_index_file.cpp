#include "store/text_index_file.h"

#include <cstring>

#include "store/binary_io.h"
#include "util/fnv_hash.h"

namespace tarabuk {
namespace {

constexpr unsigned char kMagic[8] = {'T', 'B', 'K', 'T', 'S', 'I', '\r', '\n'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHashedBytes = 88;


}  // namespace

std::uint64_t TextIndexChunkOffset(std::uint32_t chunk) {
  return kTextIndexHeaderBytes + static_cast<std::uint64_t>(chunk) * kChunkBytes;
}

std::uint32_t TextIndexChunks(std::uint32_t rows) { return (rows + kRowsPerChunk - 1) / kRowsPerChunk; }

void EncodeTextIndexHeader(const TextIndexHeader& header, unsigned char* out) {
  std::memset(out, 0, kTextIndexHeaderBytes);
  std::memcpy(out, kMagic, sizeof kMagic);
  PutU32(out + 8, kVersion);
  PutU32(out + 12, header.whole ? 0 : 1);
  PutU32(out + 16, kRowsPerBlock);
  PutU32(out + 20, kBlocksPerChunk);
  PutU32(out + 24, kSignatureBits);
  PutU32(out + 28, header.rows);
  const TextIndexStamp& s = header.stamp;
  PutU64(out + 32, s.dbfSize);
  PutU64(out + 40, s.dbfTimeNs);
  PutU64(out + 48, s.dbfInode);
  PutU64(out + 56, s.dbtSize);
  PutU64(out + 64, s.dbtTimeNs);
  PutU64(out + 72, s.dbtInode);
  PutU32(out + 80, s.records);
  PutU32(out + 84, s.edits);
  PutU64(out + kHashedBytes, Fnv1a(out, kHashedBytes));
}

std::optional<TextIndexHeader> DecodeTextIndexHeader(const unsigned char* b, std::size_t n, std::uint64_t fileSize) {
  if (n < kHashedBytes + 8 || std::memcmp(b, kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (GetU64(b + kHashedBytes) != Fnv1a(b, kHashedBytes)) return std::nullopt;
  if (GetU32(b + 8) != kVersion || GetU32(b + 16) != kRowsPerBlock || GetU32(b + 20) != kBlocksPerChunk ||
      GetU32(b + 24) != kSignatureBits)
    return std::nullopt;
  TextIndexHeader h;
  const std::uint32_t state = GetU32(b + 12);
  if (state > 1) return std::nullopt;
  h.whole = state == 0;
  h.rows = GetU32(b + 28);
  if (fileSize < TextIndexChunkOffset(TextIndexChunks(h.rows))) return std::nullopt;
  TextIndexStamp& s = h.stamp;
  s.dbfSize = GetU64(b + 32);
  s.dbfTimeNs = GetU64(b + 40);
  s.dbfInode = GetU64(b + 48);
  s.dbtSize = GetU64(b + 56);
  s.dbtTimeNs = GetU64(b + 64);
  s.dbtInode = GetU64(b + 72);
  s.records = GetU32(b + 80);
  s.edits = GetU32(b + 84);
  return h;
}

}  // namespace tarabuk
