#pragma once
// Trigram signatures of the post texts: a bit-sliced Bloom filter over
// blocks of rows. Every three-byte piece of a row's upper-cased text (the
// program's own upper-casing, so letter case is ignored and diacritics
// count) sets one bit of its block's signature, chosen by a hash of the
// piece and the column it came from. A text can contain a search text only
// when its block has the bits of every piece of it: a block without one of
// them holds no match. Bits are only ever added, so a row that is edited
// keeps the bits of its old text too; that costs a needless look at its
// block, never a missed match.
//
// The signatures of kBlocksPerChunk blocks are stored bit-sliced, as one
// chunk: word p of a chunk holds bit p of its 64 blocks, so a search reads a
// few words per chunk instead of every signature.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarabuk {

// The texts a post is searched by, each with pieces of its own.
enum class TextColumn : std::uint32_t { Body = 0, Subject = 1, Sender = 2 };

constexpr std::uint32_t kRowsPerBlock = 32;
constexpr std::uint32_t kBlocksPerChunk = 64;
constexpr std::uint32_t kRowsPerChunk = kRowsPerBlock * kBlocksPerChunk;
constexpr std::uint32_t kSignatureBitsLog2 = 16;
constexpr std::uint32_t kSignatureBits = 1u << kSignatureBitsLog2;
constexpr std::size_t kSignatureWords = kSignatureBits / 64;
// A chunk: kSignatureBits words of kBlocksPerChunk bits.
constexpr std::size_t kChunkWords = kSignatureBits;
constexpr std::size_t kChunkBytes = kChunkWords * 8;
// A search text needs at least this many bytes to be looked up.
constexpr std::size_t kPieceLength = 3;

// The signature of one block, kSignatureWords words.
using BlockSignature = std::vector<std::uint64_t>;

// Sets the bits of every piece of text (as it is stored; upper-cased here).
void AddTextPieces(TextColumn column, std::string_view text, std::uint64_t* signature);

// The bits a text must have for an upper-cased search text of column to be
// in it, without repeats; empty for a search text shorter than a piece.
void AddSearchBits(TextColumn column, std::string_view upper, std::vector<std::uint32_t>& bits);

// ORs the signatures of the chunk's blocks into it: signatures[b] is block b
// of the chunk, or null for a block that gains nothing.
void AddToChunk(const std::uint64_t* const* signatures, std::uint64_t* chunk);

}  // namespace tarabuk
