#pragma once
// A table's files read as they lie on disk, for the check and the repair:
// opened for reading only, no lock taken, nothing written, and every record
// the table file holds read field by field, also where the table's open
// gives up (a header that counts records the file has lost, a missing memo
// file). What is wrong is told as damage with its file and record; what can
// be read of each record is handed out as its values, so that the check and
// the repair agree on both.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/field.h"
#include "store/memo_file.h"
#include "store/table.h"

namespace tarabuk {

// One damage of a table's files. Texts are Windows-1250.
struct TableDamage {
  std::string file;              // the file's name without its folder
  std::uint32_t record = 0;      // 1-based; 0 for the file as a whole
  std::uint32_t lastRecord = 0;  // a run of records from record to this one; 0 for one
  std::string what;              // what is wrong
  // What a repair cannot save of it; "" when it saves all that was there.
  std::string lost;
};

// "nezaradene.dbf, záznam 12: pole DATUM „2003X101“ nie je dátum".
std::string DamageLine(const TableDamage& damage);
// The same with what the repair lost instead of what was wrong.
std::string LossLine(const TableDamage& damage);

// One record as the scan read it.
struct ScannedRecord {
  std::uint32_t row = 0;  // record number less one
  bool deleted = false;
  // Every field as the engine reads it, or blank where it cannot be read;
  // a memo field holds its text (memoLoaded), "" when it is lost, and the
  // block it was read from.
  std::vector<FieldValue> values;
  // The record's bytes as the file holds them (fewer for a record the file
  // ends in), and per field whether its value was mended (blank, given
  // back, cut short) or, for a text, is to be stored anew: a repair copies
  // the other fields' bytes as they are.
  std::vector<unsigned char> bytes;
  std::vector<char> mended;
  std::vector<TableDamage> damage;
};

class TableScan {
public:
  // recordNumberField: a number field that holds each record's own number
  // (EVCIS); one that cannot be read gets that number back.
  TableScan(const std::filesystem::path& folder, std::string_view name, const TableDef& def,
            std::string_view recordNumberField = {});
  ~TableScan();
  TableScan(const TableScan&) = delete;
  TableScan& operator=(const TableScan&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const Table::Files& files() const { return files_; }
  const std::string& baseName() const { return base_; }
  const TableDef& definition() const { return def_; }
  // The table file is there.
  bool exists() const { return exists_; }
  // Its header and fields could be read, so could its records.
  bool readable() const { return readable_; }
  // The engine can open what a repair writes: the fields are those of the
  // definition, or there is nothing in the file that could be lost.
  bool repairable() const { return repairable_; }
  const DbfLayout& layout() const { return layout_; }
  std::uint32_t counted() const { return layout_.recordCount; }
  // The records the file holds: whole ones, and a last one cut short that
  // still holds something.
  std::uint32_t present() const { return present_; }
  // The bytes of the header and field descriptors as the file has them.
  const std::vector<unsigned char>& preamble() const { return preamble_; }

  // Damage of the files as a whole, found when they were opened: header,
  // fields, records the file has lost, the memo file.
  const std::vector<TableDamage>& fileDamage() const { return fileDamage_; }

  // Every record the file holds, in record order, with its texts; the
  // record handed out is valid during the call.
  // Without texts, a memo field holds only its block, and its text is
  // neither read nor checked.
  void forEachRecord(const std::function<void(const ScannedRecord&)>& each, bool withTexts = true) const;

private:
  // Reads the records from first on in pieces of about a megabyte.
  void readRecords(const std::function<void(std::uint32_t row, const unsigned char* rec, std::size_t bytes)>& each) const;
  void scanRecord(std::uint32_t row, const unsigned char* rec, std::size_t bytes, bool withTexts,
                  ScannedRecord& out) const;
  void readMemo(int field, std::uint32_t block, ScannedRecord& out) const;
  std::string salvage(std::uint32_t block, std::uint64_t end) const;
  std::uint64_t memoEnd(std::uint32_t block) const;
  void findMemoStarts();
  void checkFields();
  void openMemoFile();
  void fileDamage(const std::string& file, std::string what, std::string lost = {});

  std::filesystem::path folder_;
  std::string base_;
  TableDef def_;
  Table::Files files_;
  std::string dbfName_, dbtName_;
  File dbf_;
  File dbtBytes_;
  std::unique_ptr<MemoFile> memo_;
  DbfLayout layout_;
  std::vector<unsigned char> preamble_;
  bool exists_ = false;
  bool readable_ = false;
  bool repairable_ = false;
  std::uint32_t whole_ = 0;         // records wholly in the file
  std::uint32_t present_ = 0;       // and a last one cut short
  std::size_t partialBytes_ = 0;    // of that last one
  std::uint32_t memoLimit_ = 0;     // the first block past the memo file's texts
  int recordNumberField_ = -1;
  // Every block a record names as the start of its text, ascending.
  std::vector<std::uint32_t> memoStarts_;
  // Texts that start at a block an earlier record names as well, by row.
  struct Sharer {
    std::uint32_t row;
    int field;
    std::uint32_t firstRow;  // the earlier record
  };
  std::vector<Sharer> sharers_;
  std::uint32_t recordsWithTexts_ = 0;
  std::vector<TableDamage> fileDamage_;
};

}  // namespace tarabuk
