#pragma once
// One open dBASE table: dates, numbers, logicals and memo blocks of every
// record held in memory by column, character fields and memo texts read from
// the files on demand. The files themselves (creating, opening with the
// locks, the pack and the index file) are table_files.cpp's part of it; the
// sort orders, hash indexes and the filters' bitmap cache are kept apart
// (index_orders, equality_lookups, text_test_cache), told of every row
// change through RowEvents.
// Rows are numbered from 0 here; the record number of row r is r + 1.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/equality_lookups.h"
#include "store/field.h"
#include "store/index_orders.h"
#include "store/mdx_file.h"
#include "store/memo_file.h"
#include "store/number_column.h"
#include "store/production_index.h"
#include "store/record_cache.h"
#include "store/store_error.h"
#include "store/text_test.h"
#include "store/text_index.h"
#include "store/text_test_cache.h"

namespace tarabuk {

class Table {
public:
  // Creates an empty table file, memo file and production index file.
  static void Create(const std::filesystem::path& folder, std::string_view name, const TableDef& def);
  // The files of a table: base name in the folder plus .dbf, .dbt, .mdx, as
  // they are spelled on disk when they exist.
  struct Files {
    std::filesystem::path dbf, dbt, mdx;
  };
  static Files FilesOf(const std::filesystem::path& folder, std::string_view name);
  // The name without its folder and extension, as the marker files of the
  // table are named.
  static std::string BaseNameOf(std::string_view name);

  // Opens an existing table. def gives the fields the program reads, each
  // with its type and width, and the named indexes it keeps; the file may
  // hold further fields. Throws a StoreError naming the file when a file is
  // missing, damaged, not a table or not this table, and Locked when another
  // program holds a lock that conflicts (exclusive asks for sole use).
  // A shared open waits up to sharedWait seconds for another program's sole
  // use to end (the start-up pack of a program started at the same moment).
  Table(const std::filesystem::path& folder, std::string_view name, const TableDef& def, bool exclusive,
        double sharedWait = kSharedWait);
  static constexpr double kSharedWait = 10;
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Thrown by the constructor when another program holds the table.
  class Locked : public StoreError {
  public:
    using StoreError::StoreError;
  };

  bool exclusive() const { return exclusive_; }
  // Gives up sole use and keeps the table open, shared, as an open for
  // sharing would leave it, without reading it again. False when the lock
  // could not be turned (another program took the table in between): the
  // table then holds no lock and must be opened anew.
  bool share();
  // The table's files, folder or medium allow no writes: it opens for
  // reading, with a notice, and every write is refused with a StoreError.
  bool readOnly() const { return readOnly_; }
  void refuseIfReadOnly() const;
  const Files& files() const { return files_; }
  const std::vector<FieldDef>& fields() const { return layout_.fields; }
  const std::vector<IndexDef>& indexes() const { return indexes_; }
  int fieldIndex(std::string_view name) const;  // -1 when missing; letter case ignored
  int indexNumber(std::string_view name) const; // -1 when missing; letter case ignored

  std::uint32_t rowCount() const { return static_cast<std::uint32_t>(deleted_.size()); }
  bool deleted(std::uint32_t row) const { return deleted_[row] != 0; }

  // A character field without its trailing blanks, read from the file. The
  // text stays valid while only a few other records are read after it.
  std::string_view text(std::uint32_t row, int field) const;
  std::int32_t day(std::uint32_t row, int field) const { return columns_[field].day[row]; }
  std::int8_t logical(std::uint32_t row, int field) const { return columns_[field].logical[row]; }
  std::optional<double> number(std::uint32_t row, int field) const;
  // A blank number as NaN, for the orders' comparisons.
  double numberOrNan(std::uint32_t row, int field) const { return columns_[field].number.at(row); }
  std::uint32_t memoBlock(std::uint32_t row, int field) const { return columns_[field].memo[row]; }
  // The memo text of a row. A damaged one reads as "" and is reported once.
  std::string memo(std::uint32_t row, int field) const;
  // The memo text that starts at block, named by a record or not; "" for a
  // block past the file's end or one that does not read whole.
  std::string memoAt(std::uint32_t block) const;
  // Where the memo that starts at block must end: the start of the next memo
  // a record names, or the end of the memo file.
  std::uint64_t memoEnd(std::uint32_t block) const;

  // Damage found while reading (a torn memo block, texts cut off) is told
  // here as a Windows-1250 text naming the table, the record and the block;
  // what comes before a handler is set waits for it. The handler runs in the
  // middle of a read and must not touch the table.
  using NoticeHandler = std::function<void(const std::string&)>;
  void setNoticeHandler(NoticeHandler handler);
  const MemoFile& memoFile() const { return dbt_; }

  // Reloads the records that another program has appended since, and
  // its edits, as every write does first under the table's header lock;
  // cheap when there are none. Rows and record numbers already known stay
  // as they are.
  void reloadAppended();
  // Holds the table's header lock from here to releaseWrites(), reloading
  // first what others appended: the writes between then skip taking and
  // giving back the lock and looking for others' records each time. Other
  // programs' writes wait meanwhile, so a holder gives the lock back often
  // (WriteHold does).
  void holdWrites();
  void releaseWrites();
  // While the header lock is held (holdWrites), the writes from here on are
  // kept in memory, reads seeing them, so that the many small writes of a
  // long command go out as a few large ones: writeKept() writes the texts,
  // then the records, then the header that counts them. Others read the
  // table as it was until then. dropKeptWrites() forgets them instead and
  // reads the table anew from its files; a table closed with writes kept
  // forgets them too. The rows of the table may change there: a cursor
  // selects its rows again.
  void keepWrites();
  // newRowsStandAlone: what was kept appends records that do not depend on
  // each other (an import's posts). When a write of them fails (a full
  // disk), the new records whose texts reached the file still count, as
  // they would have had each been written at once; the error is thrown
  // then all the same.
  void writeKept(bool newRowsStandAlone = false);
  void dropKeptWrites();
  bool keepsWrites() const { return dbf_.keepsWrites(); }
  std::size_t keptBytes() const { return dbf_.keptBytes() + dbt_.keptBytes(); }
  // Whether the header counts more records than this table holds, without
  // a system call: the views look for others' posts before every new set.
  bool othersAppended() const;

  // Whether another program has changed records since this table last
  // looked, by the count of edits every writer raises in the header; read
  // without a system call, as othersAppended() is. reloadAppended()
  // reloads them: it forgets what this table kept of the records' texts.
  bool othersEdited() const;
  // The header's count of edits as this table last knew it.
  std::uint32_t editsSeen() const { return editsSeen_; }

  // The trigram index of the texts, for the search (TextIndex).
  TextIndex& textIndex() { return textIndex_; }

  // The filters' text comparisons (equality, prefix) in the per-row bitmap
  // cache: made in one pass, kept current on this program's writes and on
  // others' appends, forgotten when others edit (TextTestCache).
  static constexpr std::size_t kCachedTests = TextTestCache::kSlots;
  void cacheTextTests(const std::vector<TextTest>& tests) { tests_.make(tests); }
  int cachedTest(int field, std::string_view upper, bool prefix) const { return tests_.slot(field, upper, prefix); }
  bool cachedTestMatches(int slot, std::uint32_t row) const { return tests_.matches(slot, row); }
  std::uint64_t testCacheVersion() const { return tests_.version(); }

  // Whether the hash index's list of a text equality holds only rows that
  // pass it (EqualityLookups::singleValueList).
  bool singleValueList(const TextTest& equality) const { return lookups_.singleValueList(equality); }

  // All fields of a row, memo texts not loaded.
  std::vector<FieldValue> loadRow(std::uint32_t row) const;
  // Writes a new record at the end; returns its row.
  std::uint32_t appendRow(std::vector<FieldValue>& values);
  // loaded: the row as the caller read it before changing values; a field
  // the caller left as it was takes what the record on disk holds now.
  void updateRow(std::uint32_t row, std::vector<FieldValue>& values, const std::vector<FieldValue>& loaded);

  // Rows whose field has key, in record order, from the field's hash index:
  // text fields by TextKey, dates by DayKey, numbers by NumberKey, logicals
  // by LogicalKey. A list may hold, very rarely, a row with another text of
  // the same hash: callers test the rows they take from it.
  const std::vector<std::uint32_t>& rowsWithKey(int field, std::uint64_t key) {
    return lookups_.rowsWithKey(field, key);
  }
  static std::uint64_t TextKey(std::string_view text) { return EqualityLookups::TextKey(text); }
  static std::uint64_t DayKey(std::int32_t day) { return EqualityLookups::DayKey(day); }
  static std::uint64_t NumberKey(double value) { return EqualityLookups::NumberKey(value); }
  static std::uint64_t LogicalKey(std::int8_t value) { return EqualityLookups::LogicalKey(value); }

  // The sort orders of the named indexes (IndexOrders); -1 is record order.
  const std::vector<std::uint32_t>& order(int index) { return orders_.order(index); }
  bool indexLess(int index, std::uint32_t a, std::uint32_t b) { return orders_.less(index, a, b); }
  void sortRows(int index, std::vector<std::uint32_t>& rows) { orders_.sortRows(index, rows); }

  // Removes deleted records and unused memo blocks, rewriting the files only
  // when there is something to remove; then the production index is written
  // anew unless it was current and every record kept its number.
  void pack();
  // Makes everything written so far durable, and brings the text index
  // file up to date with it.
  void flush();
  // Writes the production index.
  void writeIndexFile();
  // Writes it when records changed since it was last written, or when the
  // file on disk was not this table's index at a writable open (a kill cut
  // its last write short, another tool left it behind): a command that
  // stores nothing puts it right too. Only the file is behind then, so a
  // write that fails there (a full disk) is no error of the command: the
  // next open tries again.
  void writeChangedIndexFile();
  bool indexFileCurrent() const { return indexFileCurrent_; }

private:
  struct Column {
    std::vector<std::int32_t> day;
    std::vector<std::int8_t> logical;
    NumberColumn number;
    std::vector<std::uint32_t> memo;
  };
  // Reads the records into memory; with keySums, also the sums that the
  // index file's keys are checked with.
  void load(IndexKeySums* keySums = nullptr);
  // The fields the caller left as they were take what the record holds on
  // disk now: another program may have changed them since (a reply appended
  // to a discussion by a sorting run of the command line while the window
  // marks it a favourite). Run under the header lock.
  void mergeStoredChanges(std::uint32_t row, std::vector<FieldValue>& values, const std::vector<FieldValue>& loaded);
  // A row at the end of what is in memory: its columns, lookups and orders.
  void addRow(const std::vector<FieldValue>& values, bool deleted);
  // After a kill, at an open that may write, under the header lock (which
  // every writer of records and of the index file holds): bytes past the
  // header's count are records that never counted, which other tools read
  // up to the file's end and would show; they go. A leftover NAME.mdx.tmp
  // of an index write that was cut short goes too. True when records went.
  bool dropUncountedRecords();
  // Records whose memo lies past the end of the memo file (a file cut short)
  // read as empty; before anything is written they are made to name no memo,
  // so that no new text is ever read as theirs.
  void findLostMemos();
  void mendLostMemos();
  void notice(const std::string& text) const;
  void reportMemoDamage(std::uint32_t row, std::uint32_t block, const std::string& why) const;
  void noteMemoStart(std::uint32_t block);
  void encodeRecord(std::uint32_t row, const std::vector<FieldValue>& values, unsigned char* rec) const;
  void setRow(std::uint32_t row, const std::vector<FieldValue>& values);
  void writeRecord(std::uint32_t row, std::vector<FieldValue>& values);
  // Takes the orders of a current production index as the cached orders, so
  // that the first view after opening needs no sort. False when the file is
  // stale, damaged or does not hold every live row once.
  // keySums: the sums of the records' keys made as they were read; none
  // when the index file's stamp vouches for its keys.
  bool adoptIndexFile(const std::vector<std::uint64_t>* keySums);
  // The table file as an index file's stamp notes it.
  MdxStamp tableStamp() const;
  // Notes in the index file that its keys were found to be those of the
  // table file as checked shows it.
  void stampIndexFile(const MdxStamp& checked);
  void checkFields(const std::vector<FieldDef>& expected) const;
  void takeInOthersEdits();
  // Tells other programs that this one changed records: run under the
  // header lock, after the records are written.
  void countOwnEdits();
  void finishInterruptedPack();
  // After a failed write of kept appends: counts the new records whose
  // texts and record are on disk.
  void countWrittenNewRows(bool textsWritten);

  std::filesystem::path folder_;
  std::string name_;
  Files files_;
  std::vector<IndexDef> indexes_;
  std::vector<std::vector<int>> indexFields_;
  // The definition's open tests, with their fields found.
  std::vector<TextTest> openTests_;
  bool exclusive_;
  bool readOnly_ = false;
  File dbf_;
  RecordCache records_;
  MemoFile dbt_;
  DbfLayout layout_;
  std::vector<Column> columns_;
  std::vector<char> deleted_;
  TextTestCache tests_{*this};
  EqualityLookups lookups_{*this};
  IndexOrders orders_{*this, indexFields_};
  TextIndex textIndex_{*this};
  RowEvents* const events_[4] = {&tests_, &lookups_, &orders_, &textIndex_};
  // Every block a record names as the start of its memo, ascending.
  std::vector<std::uint32_t> memoStarts_;
  struct LostMemo {
    std::uint32_t row;
    int field;
    std::uint32_t block;
  };
  std::vector<LostMemo> lostMemos_;
  mutable std::unordered_set<std::uint32_t> reportedRows_;
  NoticeHandler noticeHandler_;
  mutable std::vector<std::string> pendingNotices_;
  // The header's count of edits as this table last knew it.
  std::uint32_t editsSeen_ = 0;
  bool editedInHold_ = false;
  bool writesHeld_ = false;
  // While writes are kept: the first row they added, and whether they only
  // added rows.
  std::uint32_t keptFromRow_ = 0;
  bool keptOnlyAppends_ = false;
  bool indexFileCurrent_ = false;
  // The index file was stale at a writable open and is not written since.
  bool staleIndexFile_ = false;
  bool dirty_ = false;
};

}  // namespace tarabuk
