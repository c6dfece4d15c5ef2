#pragma once
// The table cursor that every command and view shares: one current record,
// one filter text with its switch, one chosen index, and the selected
// records in index order. The filter, the switch and the index belong to the
// cursor and survive closing and opening the table.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "store/dbf_format.h"
#include "store/field.h"
#include "store/filter.h"
#include "store/filter_terms.h"
#include "store/row_sequence.h"
#include "util/date.h"

namespace tarabuk {

class Table;

enum class CursorChange {
  Reset,         // the selected set or its order changed as a whole
  RowInserted,   // position: a record entered the set there
  RowRemoved,    // position: a record left the set there
  RowChanged,    // position: fields of the record there changed
  Current,       // the current record changed
};

class TableCursor {
public:
  // def: the fields the table is created with and the named indexes it keeps.
  explicit TableCursor(TableDef def);
  ~TableCursor();
  TableCursor(const TableCursor&) = delete;
  TableCursor& operator=(const TableCursor&) = delete;

  void setFolder(const std::filesystem::path& folder) { folder_ = folder; }
  const std::filesystem::path& folder() const { return folder_; }
  void setTableName(std::string name) { tableName_ = std::move(name); }
  const std::string& tableName() const { return tableName_; }
  bool tableExists() const;
  // An empty table, memo and index file from the definitions; the table must be closed.
  void createTable();

  // A shared open waits this long for another program's sole use to end.
  void setSharedOpenWait(double seconds) { sharedWait_ = seconds; }
  void open();
  void close();
  bool isOpen() const { return table_ != nullptr; }
  bool exclusive() const;
  // Opens the table for this program alone: true on success, false without
  // a message when it cannot be opened so. The table is closed before.
  bool ExclusiveTable();
  // Removes deleted records and rebuilds the indexes; the table stays open.
  void PackTable();
  // The table of ExclusiveTable, open for sharing now: what close() and
  // open() leave, without reading the files again where the lock can be
  // turned.
  void shareTable();

  void setFilterText(std::string text);
  // A filter made without its text (Filter::AllEqual), with the text that
  // says the same, for filterText() and for a table opened anew.
  void setFilter(Filter filter, std::string text);
  // A filter the program composed as an object, with the text it says the
  // same as.
  void setFilter(const FilterTerm& term);
  const std::string& filterText() const { return filterText_; }
  // The filter as it was set, to be set again as it is (setFilter).
  const Filter& filter() const { return filter_; }
  void setFiltered(bool on);
  bool filtered() const { return filtered_; }
  // "" for record-number order. The current record stays current.
  void setIndexName(std::string name);
  const std::string& indexName() const { return indexName_; }

  void first();
  void next();
  void prior();
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  int recordCount() const;
  // 1-based position of the current record in the table file; 0 when none.
  int recNo() const;
  bool hasCurrent() const { return current_.has_value(); }
  // Position of the current record in the selected set; -1 when none (or
  // when it is a new record that the filter does not select).
  int currentPosition() const { return position_; }
  void moveTo(int position);
  // Makes row current when the selected set holds it, found by its place in
  // the cursor's order; false, nothing moved, when the set does not hold it.
  bool moveToRow(std::uint32_t row);
  // The record of the selected set at position, without moving.
  std::uint32_t rowAt(int position) const;

  enum class State { Browse, Insert, Edit };
  State state() const { return state_; }
  void insert();
  void edit();
  void post();
  void cancel();

  int fieldIndex(std::string_view name) const;  // throws for an unknown field
  // Whether the open table has the field: one added later may be missing
  // until the table is next had alone.
  bool hasField(std::string_view name) const;
  int fieldWidth(std::string_view name) const;
  std::string fieldText(std::string_view name) const;
  void setFieldText(std::string_view name, std::string_view text);
  std::optional<Date> fieldDate(std::string_view name) const;
  void setFieldDate(std::string_view name, std::optional<Date> date);
  // The date in the short date format; "" when unset.
  std::string fieldDateText(std::string_view name) const;
  void setFieldDateText(std::string_view name, std::string_view text);
  bool fieldBool(std::string_view name) const;  // unset reads as false
  void setFieldBool(std::string_view name, bool value);
  std::optional<double> fieldNumber(std::string_view name) const;
  void setFieldNumber(std::string_view name, double value);

  const TableDef& definition() const { return def_; }
  // The fields of the open table, else those of the definition.
  const std::vector<FieldDef>& fields() const;

  // Any record's field for display, without moving the cursor.
  std::string rowText(std::uint32_t row, int field) const;

  // Observers are told of every change; disableControls stops the telling
  // until the matching enableControls, which sends one Reset.
  using Observer = std::function<void(CursorChange, int position)>;
  int addObserver(Observer observer);
  void removeObserver(int id);
  void disableControls();
  void enableControls();

  // Where the table's notices go: damage found while reading, a table that
  // can only be read. Without a handler they wait for takeNotices(). The
  // handler runs in the middle of a read and must not touch the cursor.
  void setNoticeHandler(std::function<void(const std::string&)> handler);
  std::vector<std::string> takeNotices();
  // A notice of the cursor's own user (the start-up opening). The same text
  // is told once: the start-up opens a table twice.
  void addNotice(const std::string& text);

  // Makes everything posted so far durable.
  void flush();
  // Forgets the writes the table keeps in memory (Table::keepWrites) and
  // selects the records anew from what the files hold.
  void dropKeptWrites();
  Table* table() { return table_.get(); }

private:
  void requireOpen() const;
  void attach(std::unique_ptr<Table> table);
  void checkBrowse();
  void rebuild();
  void reparse();
  bool passes(std::uint32_t row) const;
  std::size_t insertPosition(std::uint32_t row);
  void setCurrentPosition(int position);
  void notify(CursorChange change, int position = -1);
  const FieldValue& value(int field) const;
  FieldValue& editValue(std::string_view name, FieldType expected);

  TableDef def_;
  std::filesystem::path folder_;
  std::string tableName_;
  std::unique_ptr<Table> table_;
  std::string filterText_;
  Filter filter_;
  bool filtered_ = false;
  std::string indexName_;
  int index_ = -1;
  RowSequence selection_;
  std::optional<std::uint32_t> current_;
  int position_ = -1;
  bool eof_ = true, bof_ = true;
  State state_ = State::Browse;
  std::vector<FieldValue> buffer_;
  std::vector<FieldValue> loaded_;  // the record as edit() read it
  std::vector<std::pair<int, Observer>> observers_;
  int nextObserver_ = 1;
  std::function<void(const std::string&)> noticeHandler_;
  std::vector<std::string> notices_;
  std::unordered_set<std::string> told_;
  double sharedWait_ = 10;  // as Table::kSharedWait
  int disabled_ = 0;
};

}  // namespace tarabuk
