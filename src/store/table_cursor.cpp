#include "store/table_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "store/store_error.h"
#include "store/table.h"
#include "util/cp1250.h"
#include "platform/file_path.h"
#include "util/text.h"

namespace tarabuk {
namespace {

// Strips NUL bytes as well as blanks, but only from the right; leading blanks stay part of the
// value.
std::string trimBlanksRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// Field and index names compare without regard to letter case.
bool sameName(std::string_view a, std::string_view b) {
  return UpperCaseCE(TrimRight(a)) == UpperCaseCE(TrimRight(b));
}

std::string numberText(double v) {
  char buf[64];
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

TableCursor::TableCursor(TableDef def) : def_(std::move(def)) {}

// close() rethrows a failed post, and an exception that leaves a destructor ends the program, so
// it is swallowed here. Call close() directly where the caller must learn that the last change was
// not stored.
TableCursor::~TableCursor() {
  try {
    close();
  } catch (...) {
  }
}

bool TableCursor::tableExists() const {
  return FindFile(folder_, Table::FilesOf(folder_, tableName_).dbf.filename().string()).has_value();
}

void TableCursor::createTable() {
  if (isOpen()) throw StoreError(W("Tabuľku ") + tableName_ + W(" nemožno vytvoriť, kým je otvorená."));
  Table::Create(folder_, tableName_, def_);
}

// The reference belongs to the open table or to def_, so do not hold it across open() or close().
const std::vector<FieldDef>& TableCursor::fields() const {
  return table_ ? table_->fields() : def_.fields;
}

// The handler captures this, which holds because the cursor can be neither copied nor moved.
void TableCursor::attach(std::unique_ptr<Table> table) {
  table_ = std::move(table);
  table_->setNoticeHandler([this](const std::string& text) { addNotice(text); });
}

void TableCursor::setNoticeHandler(std::function<void(const std::string&)> handler) {
  noticeHandler_ = std::move(handler);
  if (!noticeHandler_) return;
  // takeNotices() empties the waiting list before the first call, so each waiting text is
  // delivered once.
  for (const auto& text : takeNotices()) noticeHandler_(text);
}

void TableCursor::addNotice(const std::string& text) {
  // told_ is not cleared on close, so a text stays told for the life of the cursor, even when the
  // table is opened again.
  if (!told_.insert(text).second) return;
  if (noticeHandler_)
    noticeHandler_(text);
  else
    notices_.push_back(text);
}

std::vector<std::string> TableCursor::takeNotices() {
  std::vector<std::string> out;
  out.swap(notices_);
  return out;
}

void TableCursor::open() {
  if (isOpen()) return;
  attach(std::make_unique<Table>(folder_, tableName_, def_, false, sharedWait_));
  // The order matters: reparse() needs the table's fields and indexes, rebuild() needs the filter_
  // and index_ it sets, and first() needs the finished selection_.
  reparse();
  rebuild();
  first();
  notify(CursorChange::Reset);
}

bool TableCursor::ExclusiveTable() {
  // Outside the try on purpose: a pending change that cannot be posted reaches the caller as an
  // error and is not turned into false.
  close();
  try {
    attach(std::make_unique<Table>(folder_, tableName_, def_, true));
  } catch (const StoreError&) {
    table_.reset();
    return false;
  }
  reparse();
  rebuild();
  first();
  notify(CursorChange::Reset);
  return true;
}

bool TableCursor::exclusive() const { return table_ && table_->exclusive(); }

void TableCursor::PackTable() {
  if (!isOpen()) throw StoreError("Table must be opened to pack");
  if (!table_->exclusive()) throw StoreError("Table must be opened exclusively to pack");
  // Posted before packing, because the edited row is known by its number and packing removes
  // records. For the same reason the set and the current record are taken anew afterwards.
  checkBrowse();
  table_->pack();
  rebuild();
  first();
  notify(CursorChange::Reset);
}

void TableCursor::shareTable() {
  // When the lock can be turned in place, the selected set, the current record and any pending
  // edit stay as they are; otherwise the reopening starts again at the first record.
  if (table_ && table_->share()) return;
  close();
  open();
}

void TableCursor::close() {
  if (!table_) return;
  // A pending change is posted first; when that fails the table still
  // closes, and the error says why the change was not stored.
  std::exception_ptr failed;
  try {
    checkBrowse();
  } catch (...) {
    failed = std::current_exception();
    // Returns the state to Browse, so that the cursor does not stay in an edit whose table is
    // gone.
    cancel();
  }
  // Taken out of the member first, so that observers called by the notify below already find the
  // cursor closed. The table itself lives until this function returns.
  const std::unique_ptr<Table> t = std::move(table_);
  selection_.clear();
  current_.reset();
  position_ = -1;
  eof_ = bof_ = true;
  notify(CursorChange::Reset);
  // Writes kept and not written did not happen: the index file must not
  // count them.
  t->dropKeptWrites();
  t->writeChangedIndexFile();
  t->flush();
  if (failed) std::rethrow_exception(failed);
}

void TableCursor::requireOpen() const {
  if (!table_) throw StoreError(W("Tabuľka ") + tableName_ + W(" nie je otvorená."));
}

// The implicit post behind moves, filter and index changes and closing. It may move the record
// within the set or out of it, so read position_ and current_ only after calling it. When the post
// throws, the caller's operation does not go ahead.
void TableCursor::checkBrowse() {
  if (state_ != State::Browse) post();
}

void TableCursor::reparse() {
  // The text was accepted for these fields before; a table whose fields
  // differ may refuse it, and then it selects everything rather than fail
  // the open.
  try {
    filter_ = Filter::Parse(filterText_, fields(), ShortDateFormat());
  } catch (const StoreError&) {
    filter_ = Filter();
  }
  // Index numbers belong to the table just opened, so the name is looked up again each time; -1
  // stands for record order.
  index_ = indexName_.empty() ? -1 : table_->indexNumber(indexName_);
}

// A deleted row fails even with the filter switched off.
bool TableCursor::passes(std::uint32_t row) const {
  if (table_->deleted(row)) return false;
  return !filtered_ || filter_.matches(*table_, row);
}

void TableCursor::rebuild() {
  if (!table_) return;
  // A new set also holds what another program has appended or changed
  // meanwhile.
  if (table_->othersAppended() || table_->othersEdited()) table_->reloadAppended();
  if (!filtered_ || filter_.selectsAll()) {
    selection_.assign(table_->order(index_));
    return;
  }
  std::vector<std::uint32_t> rows;
  auto candidates = filter_.candidates(*table_);
  // Testing every row is the pass that caches the text tests for the next
  // sets; a few candidates only use those cached already.
  filter_.useTestCache(*table_, !candidates);
  if (candidates) {
    rows = std::move(*candidates);
    // A list whose rows all pass (a folder's discussions) loses only its
    // deleted rows, without reading a text.
    const auto equality = filter_.wholeTextEquality();
    const bool singleValue = equality && table_->singleValueList(*equality);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](std::uint32_t r) { return singleValue ? table_->deleted(r) : !passes(r); }),
               rows.end());
    // Candidates come in record order.
    if (index_ >= 0) table_->sortRows(index_, rows);
  } else {
    // Tested in record order, the order the columns lie in memory: walking
    // an index's order instead reads the fields at random places, which
    // costs several times more than the test. The rows that pass are then
    // picked out of the index's cached order.
    const std::uint32_t n = table_->rowCount();
    for (std::uint32_t r = 0; r < n; ++r)
      if (passes(r)) rows.push_back(r);
    if (index_ >= 0) table_->sortRows(index_, rows);
  }
  selection_.assign(rows);
}

// Binary search for the first place whose record does not sort before row; selection_ must already
// be in the order of index_. If row sorts between the second and third of three records, the
// result is 2.
std::size_t TableCursor::insertPosition(std::uint32_t row) {
  return selection_.lowerBound(row, [&](std::uint32_t a, std::uint32_t b) {
    return table_->indexLess(index_, a, b);
  });
}

void TableCursor::setFilterText(std::string text) {
  // Parsed before anything changes: a text that is refused throws here, with the old filter and
  // any pending edit untouched.
  Filter parsed = Filter::Parse(text, fields(), ShortDateFormat());
  setFilter(std::move(parsed), std::move(text));
}

void TableCursor::setFilter(Filter filter, std::string text) {
  // The pending change is posted while the old filter still holds; if that fails, the old filter
  // stays.
  if (table_) checkBrowse();
  filter_ = std::move(filter);
  filterText_ = std::move(text);
  // With the switch off the filter is only stored, and the current record does not move;
  // setFiltered(true) applies it later.
  if (table_ && filtered_) {
    rebuild();
    first();
    notify(CursorChange::Reset);
  }
}

void TableCursor::setFilter(const FilterTerm& term) { setFilter(term.build(fields()), term.text(ShortDateFormat())); }

void TableCursor::setFiltered(bool on) {
  if (table_) checkBrowse();
  filtered_ = on;
  if (!table_) return;
  rebuild();
  first();
  notify(CursorChange::Reset);
}

void TableCursor::setIndexName(std::string name) {
  int index = -1;
  // The name is resolved before the pending post and before any member changes, so an unknown
  // index leaves the cursor as it was.
  if (!name.empty()) {
    if (table_) {
      index = table_->indexNumber(name);
    } else {
      for (std::size_t i = 0; i < def_.indexes.size(); ++i)
        if (sameName(def_.indexes[i].name, name)) index = static_cast<int>(i);
    }
    if (index < 0) throw StoreError(W("Tabuľka ") + tableName_ + W(" nemá index ") + name + ".");
  }
  if (table_) checkBrowse();
  indexName_ = std::move(name);
  index_ = index;
  if (!table_) return;
  rebuild();
  // Only the place is looked up again; current_ keeps its row. If the rebuilt set no longer holds
  // that row, position_ becomes -1 and the record stays current outside the set.
  if (current_ && position_ >= 0) {
    const std::size_t p = selection_.find(*current_);
    position_ = p < selection_.size() ? static_cast<int>(p) : -1;
  }
  notify(CursorChange::Reset);
}

// A negative position or an empty set means no current record, with both end flags set. For a real
// position the flags are left to the caller, and the position must lie inside the set.
void TableCursor::setCurrentPosition(int position) {
  if (position < 0 || selection_.empty()) {
    current_.reset();
    position_ = -1;
    eof_ = bof_ = true;
  } else {
    position_ = position;
    current_ = selection_.at(static_cast<std::size_t>(position));
  }
  notify(CursorChange::Current, position_);
}

void TableCursor::first() {
  requireOpen();
  checkBrowse();
  setCurrentPosition(selection_.empty() ? -1 : 0);
  eof_ = selection_.empty();
  bof_ = true;
}

// Moving past the last record sets eof_ but keeps that record current. With three records and
// position_ 2, target is 3, so nothing moves and a loop that tests eof() ends.
void TableCursor::next() {
  requireOpen();
  checkBrowse();
  bof_ = false;
  if (!current_) {
    eof_ = true;
    return;
  }
  std::size_t target;
  if (position_ < 0)
    target = insertPosition(*current_);  // a new record outside the set: the one after it
  else
    target = static_cast<std::size_t>(position_) + 1;
  if (target < selection_.size()) {
    setCurrentPosition(static_cast<int>(target));
    eof_ = false;
  } else {
    eof_ = true;
  }
}

void TableCursor::prior() {
  requireOpen();
  checkBrowse();
  eof_ = false;
  if (!current_) {
    bof_ = true;
    return;
  }
  // For a record outside the set, the insert position is the place of the record after it, so at -
  // 1 is the one before it. If it would go in at 2, prior() moves to 1.
  const std::size_t at = position_ < 0 ? insertPosition(*current_) : static_cast<std::size_t>(position_);
  if (at > 0) {
    setCurrentPosition(static_cast<int>(at - 1));
    bof_ = false;
  } else {
    bof_ = true;
  }
}

// A position outside the set is ignored, though a pending change has been posted by then. After a
// move both flags are false, even on the first or last record.
void TableCursor::moveTo(int position) {
  requireOpen();
  checkBrowse();
  if (position < 0 || position >= static_cast<int>(selection_.size())) return;
  setCurrentPosition(position);
  eof_ = bof_ = false;
}

bool TableCursor::moveToRow(std::uint32_t row) {
  requireOpen();
  checkBrowse();
  if (row >= table_->rowCount() || !passes(row)) return false;
  std::size_t p = insertPosition(row);
  if (p >= selection_.size() || selection_.at(p) != row) p = selection_.find(row);
  if (p >= selection_.size()) return false;
  setCurrentPosition(static_cast<int>(p));
  eof_ = bof_ = false;
  return true;
}

// Returns the row number counted from 0, as rowText() takes it, whereas recNo() counts from 1: row
// 6 is record 7.
std::uint32_t TableCursor::rowAt(int position) const {
  return selection_.at(static_cast<std::size_t>(position));
}

int TableCursor::recordCount() const {
  return table_ ? static_cast<int>(selection_.size()) : 0;
}

int TableCursor::recNo() const { return current_ ? static_cast<int>(*current_) + 1 : 0; }

// Starts a record with one blank value per field. current_ still names the earlier record until
// post() appends the new one, so cancel() simply returns to it.
void TableCursor::insert() {
  requireOpen();
  table_->refuseIfReadOnly();
  checkBrowse();
  buffer_.assign(fields().size(), FieldValue{});
  state_ = State::Insert;
}

void TableCursor::edit() {
  requireOpen();
  // A second edit(), or one during an insert, keeps the values already entered instead of loading
  // the row again.
  if (state_ != State::Browse) return;
  if (!current_) throw StoreError(W("Tabuľka ") + tableName_ + W(" nemá žiadny záznam na úpravu."));
  table_->refuseIfReadOnly();
  buffer_ = table_->loadRow(*current_);
  // The untouched copy goes to updateRow() together with the new values, so that the table can
  // compare the two.
  loaded_ = buffer_;
  state_ = State::Edit;
}

// Leaves current_ and position_ alone and tells no observers; nothing in the table or the set has
// changed.
void TableCursor::cancel() {
  state_ = State::Browse;
  buffer_.clear();
  loaded_.clear();
}

// Stores the buffer, then mends the set around that one row instead of rebuilding it. The row may
// stay in place, leave the set, move to another place, or enter the set for the first time. If the
// table refuses the write, the exception leaves state_ and buffer_ as they were, so the change can
// be corrected and posted again, or cancelled.
void TableCursor::post() {
  if (state_ == State::Browse) return;
  requireOpen();
  const State was = state_;
  std::uint32_t row;
  if (was == State::Insert) {
    row = table_->appendRow(buffer_);
    state_ = State::Browse;
    buffer_.clear();
    current_ = row;
    // The appended row has no place in the set yet; this sends it past the branch for records
    // already selected, to the filter test and the insert below.
    position_ = -1;
  } else {
    row = *current_;
    table_->updateRow(row, buffer_, loaded_);
    state_ = State::Browse;
    buffer_.clear();
    loaded_.clear();
  }
  eof_ = bof_ = false;

  if (position_ >= 0) {
    const auto pos = static_cast<std::size_t>(position_);
    if (!passes(row)) {
      // The record leaves the set; the next one, or else the previous one,
      // becomes current.
      selection_.erase(pos);
      notify(CursorChange::RowRemoved, static_cast<int>(pos));
      // After the erase the next record stands at pos. If the last of five leaves, pos is 4 and
      // the size is 4, so position 3 becomes current; if the only one leaves, -1 clears the
      // current record.
      if (pos < selection_.size())
        setCurrentPosition(static_cast<int>(pos));
      else
        setCurrentPosition(static_cast<int>(selection_.size()) - 1);
      eof_ = selection_.empty();
      return;
    }
    // Comparing with the two neighbours is enough, because the other records are still in order
    // among themselves. In record order an edit cannot move a row, so the test is skipped.
    const bool outOfOrder =
        index_ >= 0 && ((pos > 0 && table_->indexLess(index_, row, selection_.at(pos - 1))) ||
                        (pos + 1 < selection_.size() && table_->indexLess(index_, selection_.at(pos + 1), row)));
    if (!outOfOrder) {
      notify(CursorChange::RowChanged, position_);
      return;
    }
    // Taken out before the search below, which needs a sorted set; the misplaced row itself would
    // break that order.
    selection_.erase(pos);
    notify(CursorChange::RowRemoved, static_cast<int>(pos));
  } else if (!passes(row)) {
    // A new (or not selected) record stays current outside the set, so that
    // it can be edited again at once.
    notify(CursorChange::Current, -1);
    return;
  }
  // Reached by new records the filter selects, edited ones that must move, and edited ones that
  // stood outside the set and now pass.
  const std::size_t at = insertPosition(row);
  selection_.insert(at, row);
  position_ = static_cast<int>(at);
  notify(CursorChange::RowInserted, position_);
  notify(CursorChange::Current, position_);
}

bool TableCursor::hasField(std::string_view name) const {
  return table_ ? table_->fieldIndex(name) >= 0 : FieldNamed(def_.fields, name) >= 0;
}

int TableCursor::fieldIndex(std::string_view name) const {
  int f = -1;
  if (table_) {
    f = table_->fieldIndex(name);
  } else {
    for (std::size_t i = 0; i < def_.fields.size() && f < 0; ++i)
      if (sameName(def_.fields[i].name, name)) f = static_cast<int>(i);
  }
  // Throwing here lets the callers use the result as a vector index without a check of their own.
  if (f < 0) throw StoreError(W("Tabuľka ") + tableName_ + W(" nemá pole ") + std::string(name) + ".");
  return f;
}

int TableCursor::fieldWidth(std::string_view name) const {
  return fields()[static_cast<std::size_t>(fieldIndex(name))].width;
}

std::string TableCursor::fieldText(std::string_view name) const {
  const int f = fieldIndex(name);
  const FieldDef& def = fields()[static_cast<std::size_t>(f)];
  // While inserting or editing, the unsaved value is shown. An unset date, logical or number reads
  // as "", so that it can be told from false or zero.
  if (state_ != State::Browse) {
    const FieldValue& v = buffer_[static_cast<std::size_t>(f)];
    switch (def.type) {
      case FieldType::Character: return v.text;
      // An edit starts from the current record's fields; an insert names no memo.
      case FieldType::Memo: return v.memoLoaded ? v.text : v.memoBlock == 0 ? "" : table_->memo(*current_, f);
      case FieldType::Date: return v.day > 0 ? ShortDateFormat().format(Date::fromDayNumber(v.day)) : "";
      case FieldType::Logical: return v.logical < 0 ? "" : v.logical ? "T" : "F";
      case FieldType::Float:
      case FieldType::Numeric: return v.number ? numberText(*v.number) : "";
    }
  }
  if (!current_) return {};
  return rowText(*current_, f);
}

// Reads the table directly, so it shows the stored value even for the record being edited. row is
// a row number, not a position in the set.
std::string TableCursor::rowText(std::uint32_t row, int field) const {
  requireOpen();
  const FieldDef& def = fields()[static_cast<std::size_t>(field)];
  switch (def.type) {
    case FieldType::Character: return std::string(table_->text(row, field));
    case FieldType::Memo: return table_->memo(row, field);
    case FieldType::Date: {
      const auto d = table_->day(row, field);
      return d > 0 ? ShortDateFormat().format(Date::fromDayNumber(d)) : "";
    }
    case FieldType::Logical: {
      const auto l = table_->logical(row, field);
      return l < 0 ? "" : l ? "T" : "F";
    }
    case FieldType::Float:
    case FieldType::Numeric: {
      const auto n = table_->number(row, field);
      return n ? numberText(*n) : "";
    }
  }
  return {};
}

// The one gate for field writes: it demands an open table, an insert or edit under way, and a
// fitting field type. Float and Numeric stand for each other, and text may also go to a memo. The
// reference points into buffer_, so use it before the next post(), cancel() or insert().
FieldValue& TableCursor::editValue(std::string_view name, FieldType expected) {
  requireOpen();
  if (state_ == State::Browse)
    throw StoreError(W("Tabuľka ") + tableName_ + W(" nie je v režime úprav."));
  const int f = fieldIndex(name);
  const FieldType t = fields()[static_cast<std::size_t>(f)].type;
  const bool numeric = expected == FieldType::Float || expected == FieldType::Numeric;
  const bool matches = t == expected || (numeric && (t == FieldType::Float || t == FieldType::Numeric)) ||
                       (expected == FieldType::Character && t == FieldType::Memo);
  if (!matches)
    throw StoreError(W("Pole ") + std::string(name) + W(" tabuľky ") + tableName_ + W(" je iného typu."));
  return buffer_[static_cast<std::size_t>(f)];
}

// In a field of width 5, "abcd efg" is cut to "abcd " and stored as "abcd". The cut comes first,
// so blanks it exposes at the end are removed too.
void TableCursor::setFieldText(std::string_view name, std::string_view text) {
  FieldValue& v = editValue(name, FieldType::Character);
  const FieldDef& def = fields()[static_cast<std::size_t>(fieldIndex(name))];
  if (def.type == FieldType::Memo) {
    v.text = std::string(text);
    // memoLoaded makes fieldText() return this text instead of reading the stored memo, even when
    // the text is empty.
    v.memoLoaded = v.memoChanged = true;
    return;
  }
  // A field keeps its first characters up to its width; the blanks that pad
  // it are not part of the value.
  v.text = trimBlanksRight(text.substr(0, static_cast<std::size_t>(def.width)));
}

// Day numbers of 0 or less mean no date; setFieldDate() writes 0 for the same purpose.
std::optional<Date> TableCursor::fieldDate(std::string_view name) const {
  const int f = fieldIndex(name);
  if (fields()[static_cast<std::size_t>(f)].type != FieldType::Date)
    throw StoreError(W("Pole ") + std::string(name) + W(" nie je dátum."));
  std::int32_t day = 0;
  if (state_ != State::Browse)
    day = buffer_[static_cast<std::size_t>(f)].day;
  else if (current_)
    day = table_->day(*current_, f);
  if (day <= 0) return std::nullopt;
  return Date::fromDayNumber(day);
}

void TableCursor::setFieldDate(std::string_view name, std::optional<Date> date) {
  editValue(name, FieldType::Date).day = date ? date->dayNumber() : 0;
}

std::string TableCursor::fieldDateText(std::string_view name) const {
  const auto d = fieldDate(name);
  return d ? ShortDateFormat().format(*d) : std::string();
}

void TableCursor::setFieldDateText(std::string_view name, std::string_view text) {
  FieldValue& v = editValue(name, FieldType::Date);
  // Blanks and control characters are trimmed at both ends. The unsigned cast keeps bytes above
  // 127 from counting as negative and being trimmed as well.
  std::string_view t = text;
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.remove_suffix(1);
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.remove_prefix(1);
  if (t.empty()) {
    v.day = 0;
    return;
  }
  const auto d = ShortDateFormat().parse(t);
  // Thrown before v.day is touched, so a mistyped date leaves the earlier value in the buffer.
  if (!d) throw StoreError(W("„") + std::string(text) + W("“ nie je platný dátum."));
  v.day = d->dayNumber();
}

bool TableCursor::fieldBool(std::string_view name) const {
  const int f = fieldIndex(name);
  if (fields()[static_cast<std::size_t>(f)].type != FieldType::Logical)
    throw StoreError(W("Pole ") + std::string(name) + W(" nie je logické."));
  // logical has three states, with a negative value for unset; comparing with 1 makes unset read
  // as false.
  if (state_ != State::Browse) return buffer_[static_cast<std::size_t>(f)].logical == 1;
  return current_ && table_->logical(*current_, f) == 1;
}

void TableCursor::setFieldBool(std::string_view name, bool value) {
  editValue(name, FieldType::Logical).logical = value ? 1 : 0;
}

std::optional<double> TableCursor::fieldNumber(std::string_view name) const {
  const int f = fieldIndex(name);
  const FieldType t = fields()[static_cast<std::size_t>(f)].type;
  if (t != FieldType::Float && t != FieldType::Numeric)
    throw StoreError(W("Pole ") + std::string(name) + W(" nie je číslo."));
  if (state_ != State::Browse) return buffer_[static_cast<std::size_t>(f)].number;
  return current_ ? table_->number(*current_, f) : std::nullopt;
}

void TableCursor::setFieldNumber(std::string_view name, double value) {
  // Asking for Float also admits Numeric fields, as editValue() treats the two alike.
  editValue(name, FieldType::Float).number = value;
}

int TableCursor::addObserver(Observer observer) {
  observers_.emplace_back(nextObserver_, std::move(observer));
  // Ids count upwards and are not given out again, so removing with an old id cannot hit a later
  // observer.
  return nextObserver_++;
}

void TableCursor::removeObserver(int id) {
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                  [id](const auto& o) { return o.first == id; }),
                   observers_.end());
}

// Calls nest: after two disables, the first enable stays silent and the second sends the Reset.
// Changes in between are not recorded, which is why observers must then take the whole set anew.
void TableCursor::disableControls() { ++disabled_; }

void TableCursor::enableControls() {
  if (disabled_ > 0 && --disabled_ == 0) notify(CursorChange::Reset);
}

void TableCursor::notify(CursorChange change, int position) {
  if (disabled_ > 0) return;
  // Walks observers_ itself, so an observer must not add or remove observers from inside its call;
  // that would invalidate the loop's iterators.
  for (const auto& o : observers_) o.second(change, position);
}

void TableCursor::flush() {
  if (table_) table_->flush();
}

void TableCursor::dropKeptWrites() {
  if (!table_ || !table_->keepsWrites()) return;
  // Discards a pending edit instead of posting it. Without this, first() would post it through
  // checkBrowse() after the kept writes were dropped.
  cancel();
  table_->dropKeptWrites();
  rebuild();
  first();
  notify(CursorChange::Reset);
}

}  // namespace tarabuk
