#pragma once
// The memo file (.dbt) of a dBASE table: 512-byte blocks after a 512-byte
// header. A dBASE IV memo starts with an 8-byte block header (FF FF 08 00 and
// the length counting that header); a dBASE III memo ends with 0x1A 0x1A.
// New texts go to fresh blocks at the end, so a text that was stored before
// is never overwritten by a later post; the one exception is a text that only
// grows at its end while it is the last one in the file (see grow()). The
// header's last eight bytes are our stamp of whether blocks may lie unused,
// the four before them how many when the stamp says it counted them (see
// unusedStamp()).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/binary_io.h"

namespace tarabuk {

class MemoFile {
public:
  static constexpr std::uint32_t kBlockSize = 512;

  // An empty memo file for the table baseName (the header names it).
  static void Create(const std::string& path, std::string_view baseName, bool dbase3);

  MemoFile() = default;
  // writable: for writing where the file allows it (see writable()).
  MemoFile(const std::string& path, bool dbase3, bool writable);
  bool writable() const { return file_.writable(); }

  bool isOpen() const { return file_.isOpen(); }
  const std::string& path() const { return file_.path(); }
  std::uint32_t nextFreeBlock() const { return nextFree_; }
  // The file was cut short: its header points past its end. New texts go to
  // the end of what is there; the header is put right with the next one.
  bool cut() const { return cut_; }
  std::uint64_t size() const { return size_; }

  // The text of the memo that starts at block; "" for block 0. A memo ends
  // before end (a byte offset: where the next memo starts, or the end of the
  // file). A memo that does not, a block without its block header, a text
  // without its end marks is damage: the text is "" and damage says why, so
  // that a torn block never shows other texts. Throws a StoreError naming the
  // file only when the file cannot be read.
  std::string read(std::uint32_t block, std::uint64_t end, std::string& damage) const;
  // Stores text in new blocks at the end and returns the first; 0 for "".
  std::uint32_t append(std::string_view text);
  // Stores text, which replaces the memo at block, and returns its first
  // block. When text begins with that memo's text and the memo is the last in
  // the file (as a discussion is while its replies are appended one by one),
  // only the new bytes are written after it and then its length, so no block
  // is left unused and the old text stays whole until the length changes.
  // Otherwise it is append(text), and the memo at block is marked as left
  // unused (markMaybeUnused) before anything is written.
  std::uint32_t grow(std::uint32_t block, std::string_view text);
  // After a cut: writes the header's next-free pointer as the end of what is
  // there. The caller first makes sure no record names a block past it.
  void mendCut();
  // Reloads what another program appended: new texts go after its blocks.
  void refresh();

  // The blocks before the next free one that hold none of the memos that
  // start at blocks (ascending, distinct, none 0): texts that were
  // replaced, or whose records went. The block headers are read in large
  // pieces, in file order. afterLastOnly looks only past the end of the
  // last of them, which costs one read.
  struct UnusedBlocks {
    std::uint64_t between = 0;  // before the end of the last memo
    std::uint32_t liveEnd = 1;  // the block after the last memo
    std::uint64_t after = 0;    // from there to the next free block
    bool damaged = false;       // a memo whose length cannot be told; counting stopped
  };
  UnusedBlocks unusedBlocks(const std::vector<std::uint32_t>& blocks, bool afterLastOnly) const;
  // Drops the blocks from block on; only in sole use.
  void cutAt(std::uint32_t block);

  // Our stamp in the reserved part of the header (other dBASE tools leave
  // it alone): whether a block may have been left unused since the file was
  // last checked in sole use. Unknown where the stamp is missing (a file
  // from another tool or an older version of ours); Counted when that check
  // counted countedUnused() blocks before the last memo's end.
  enum class Unused { Unknown, None, Maybe, Counted };
  Unused unusedStamp() const { return unused_; }
  std::uint32_t countedUnused() const { return counted_; }
  // Called before anything leaves a block unused. Writes the stamp only
  // when it says None or Counted: nothing but a check in sole use says so
  // again, so while the file is open here a Maybe stays, whoever wrote it.
  void markMaybeUnused();
  // After a check of the whole file; only in sole use.
  void stampNoneUnused();
  void stampCounted(std::uint32_t unused);

  // While the table's header lock is held for many writes nobody else
  // appends, so the header's next-free pointer is written once when the
  // lock goes (and before a flush), not after every text. Until then the
  // pointer lags behind the file's end, which an open and refresh() take
  // as a file whose end decides.
  void holdPointer() { pointerHeld_ = true; }
  void releasePointer();
  // Writes kept in memory: see Table::keepWrites().
  void keepWrites() { file_.keepWrites(); }
  void writeKept() { file_.writeKept(); }
  std::size_t keptBytes() const { return file_.keptBytes(); }
  std::uint64_t sizeOnDisk() const { return file_.sizeOnDisk(); }
  void sync();
  void close() { file_.close(); }

private:
  friend class MemoFileWriter;
  friend class MemoReader;
  // The memo's length as its block header gives it (with that header), or
  // the text's length plus its two end marks; 0 for damage, with the reason.
  std::uint32_t lengthOf(std::uint32_t block, std::uint64_t end, std::string* text, std::string& damage) const;
  File file_;
  bool dbase3_ = false;
  // Writes the next-free pointer into the header unless it is held.
  void putPointer();
  bool cut_ = false;
  bool pointerHeld_ = false;
  bool pointerBehind_ = false;  // nextFree_ not yet in the header
  Unused unused_ = Unused::Unknown;
  std::uint32_t counted_ = 0;
  void putStamp(Unused state, std::uint32_t counted = 0);
  std::uint32_t nextFree_ = 1;
  std::uint64_t size_ = 0;
};

// A new memo file written from front to back, as a pack writes one: each
// text gets the blocks append() would give it, the blocks go out in large
// writes, and the header with its next-free pointer comes last.
class MemoFileWriter {
public:
  MemoFileWriter(const std::string& path, std::string_view baseName, bool dbase3);
  // Copies the memo at block of from, which ends before end; returns its
  // first block here, 0 for an empty or a damaged one (damage says why). The
  // bytes come out as append(from.read(block, end, damage)) writes them.
  std::uint32_t copy(const MemoFile& from, std::uint32_t block, std::uint64_t end, std::string& damage);
  // Writes what is left and the header, and makes the file durable.
  void finish();

private:
  void writeBuffer();
  // The bytes at offset of from, read with their neighbours: texts that are
  // copied in record order mostly lie one after the other.
  const unsigned char* sourceBytes(const MemoFile& from, std::uint64_t offset, std::uint32_t n);
  struct Window {
    std::uint64_t at = 0;
    std::size_t size = 0;
    std::uint64_t used = 0;
    std::vector<unsigned char> bytes;
  };
  Window windows_[2];
  std::uint64_t clock_ = 0;
  File file_;
  std::string baseName_;
  bool dbase3_;
  std::uint32_t nextFree_ = 1;
  std::uint64_t bufferAt_ = MemoFile::kBlockSize;
  std::vector<unsigned char> buffer_;
};

}  // namespace tarabuk
