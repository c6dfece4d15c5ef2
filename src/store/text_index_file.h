#pragma once
// The text index file (NAME.tsi beside NAME.dbf): a cache of the trigram
// signatures of a post table (text_signature.h), never part of the table.
// Little-endian:
//
//   0  8  magic "TBKTSI\r\n"
//   8  4  format version (1)
//  12  4  state: 0 = whole; 1 = being written (the stamp vouches for nothing)
//  16  4  rows per block, 20 4 blocks per chunk, 24 4 signature bits
//  28  4  rows covered: rows 0 .. n-1 have their bits
//  32 56  the table's stamp as the bits were made from it: table file size,
//         modification time (ns) and 8 bytes 0; memo file size, time and 8
//         bytes 0; then records (4) and the header's count of edits (4)
//  88  8  FNV-1a hash of bytes 0 .. 87
//  4096   chunk 0, then chunk 1, ... (kChunkBytes each)
//
// A file that is shorter than its chunks, of another format or whose hash
// is wrong is damaged and made anew, as is one being written (a kill cut the
// write short) or whose stamp is not the table's.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "store/text_signature.h"

namespace tarabuk {

struct TextIndexStamp {
  std::uint64_t dbfSize = 0, dbfTimeNs = 0, dbfInode = 0;  // inode kept 0
  std::uint64_t dbtSize = 0, dbtTimeNs = 0, dbtInode = 0;
  std::uint32_t records = 0, edits = 0;
  bool operator==(const TextIndexStamp&) const = default;
};

struct TextIndexHeader {
  bool whole = false;
  std::uint32_t rows = 0;
  TextIndexStamp stamp;
};

constexpr std::size_t kTextIndexHeaderBytes = 4096;

std::uint64_t TextIndexChunkOffset(std::uint32_t chunk);
std::uint32_t TextIndexChunks(std::uint32_t rows);

// The header block, padded to kTextIndexHeaderBytes.
void EncodeTextIndexHeader(const TextIndexHeader& header, unsigned char* out);
// nullopt when the bytes are no header of this format; fileSize is held
// against the chunks it counts.
std::optional<TextIndexHeader> DecodeTextIndexHeader(const unsigned char* bytes, std::size_t n,
                                                     std::uint64_t fileSize);

}  // namespace tarabuk
