#include "store/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

#include "store/header_lock.h"
#include "store/store_error.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace tarabuk {
int Table::fieldIndex(std::string_view name) const {
  // The commands name fields as the table spells them; that costs no
  // comparison without regard to letter case.
  for (std::size_t i = 0; i < layout_.fields.size(); ++i)
    if (layout_.fields[i].name == name) return static_cast<int>(i);
  return FieldNamed(layout_.fields, name);
}

int Table::indexNumber(std::string_view name) const {
  for (std::size_t i = 0; i < indexes_.size(); ++i)
    if (SameName(indexes_[i].name, name)) return static_cast<int>(i);
  return -1;
}

void Table::load(IndexKeySums* keySums) {
  records_.clear();
  const std::uint32_t n = layout_.recordCount;
  const std::size_t nf = layout_.fields.size();
  columns_.assign(nf, {});
  for (std::size_t f = 0; f < nf; ++f) {
    auto& c = columns_[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character: break;
      case FieldType::Date: c.day.resize(n); break;
      case FieldType::Logical: c.logical.resize(n); break;
      case FieldType::Float:
      case FieldType::Numeric: c.number.resize(n); break;
      case FieldType::Memo: c.memo.resize(n); break;
    }
  }
  deleted_.assign(n, 0);
  lostMemos_.clear();
  reportedRows_.clear();
  const std::uint32_t memoLimit = dbt_.isOpen() ? dbt_.nextFreeBlock() : 0;
  std::vector<std::vector<std::uint64_t>> openBits(openTests_.size(),
                                                   std::vector<std::uint64_t>((std::size_t{n} + 63) / 64, 0));
  // Numbers are gathered apart and put into their columns after: a column
  // that meets its first value that is no whole number changes its layout.
  std::vector<std::vector<double>> numbers(nf);
  for (std::size_t f = 0; f < nf; ++f)
    if (layout_.fields[f].type == FieldType::Float || layout_.fields[f].type == FieldType::Numeric)
      numbers[f].assign(n, NAN);

  // One part of the records, [from, to): what it finds goes only to its
  // own rows, and to its own lost texts and key sums.
  auto readPart = [&](std::uint32_t from, std::uint32_t to, std::vector<LostMemo>& lost, IndexKeySums* sums) {
    const std::uint32_t blockRows = std::max<std::uint32_t>(1, (1u << 20) / layout_.recordLength);
    std::vector<unsigned char> buf(static_cast<std::size_t>(blockRows) * layout_.recordLength);
    FieldValue v;
    // A table holds a few thousand days over and over: a date's bytes are
    // decoded once per run of the same bytes in a small direct-mapped cache.
    struct DaySlot {
      std::uint64_t bytes = 0;
      std::int32_t day = 0;
      bool used = false;
    };
    std::vector<DaySlot> days(4096);
    auto dayOf = [&](const FieldDef& def, const unsigned char* at) {
      if (def.width != 8) {
        DecodeField(def, at, v);
        return v.day;
      }
      std::uint64_t bytes;
      std::memcpy(&bytes, at, 8);
      DaySlot& slot = days[(bytes * 0x9E3779B97F4A7C15ull) >> 52];
      if (!slot.used || slot.bytes != bytes) {
        DecodeField(def, at, v);
        slot = {bytes, v.day, true};
      }
      return slot.day;
    };
    for (std::uint32_t first = from; first < to; first += blockRows) {
      const std::uint32_t count = std::min(blockRows, to - first);
      dbf_.readExact(layout_.recordOffset(first), buf.data(),
                     static_cast<std::size_t>(count) * layout_.recordLength);
      for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* rec = buf.data() + static_cast<std::size_t>(i) * layout_.recordLength;
        const std::uint32_t row = first + i;
        deleted_[row] = rec[0] == '*';
        if (sums && !deleted_[row]) sums->add(row, rec);
        for (std::size_t t = 0; t < openTests_.size(); ++t) {
          const TextTest& test = openTests_[t];
          const auto f = static_cast<std::size_t>(test.field);
          const auto width = static_cast<std::size_t>(layout_.fields[f].width);
          const std::string_view value(reinterpret_cast<const char*>(rec + layout_.offsets[f]), width);
          if (test.matches(StoredText(value, width))) openBits[t][row >> 6] |= std::uint64_t{1} << (row & 63);
        }
        for (std::size_t f = 0; f < nf; ++f) {
          const auto& def = layout_.fields[f];
          auto& c = columns_[f];
          switch (def.type) {
            case FieldType::Character: break;  // read from the file when asked for
            case FieldType::Date: c.day[row] = dayOf(def, rec + layout_.offsets[f]); break;
            case FieldType::Logical:
              DecodeField(def, rec + layout_.offsets[f], v);
              c.logical[row] = v.logical;
              break;
            case FieldType::Float:
            case FieldType::Numeric:
              DecodeField(def, rec + layout_.offsets[f], v);
              if (v.number) numbers[f][row] = *v.number;
              break;
            case FieldType::Memo:
              DecodeField(def, rec + layout_.offsets[f], v);
              if (v.memoBlock >= memoLimit && v.memoBlock != 0) {
                lost.push_back({row, static_cast<int>(f), v.memoBlock});
                c.memo[row] = 0;
              } else {
                c.memo[row] = v.memoBlock;
              }
              break;
          }
        }
      }
    }
  };

  // A large table is read in parts side by side: the reads and the decoding
  // of the columns are most of a start-up. Each part starts at a multiple
  // of 64 rows, so that the bits of the open tests of two parts never share
  // a word.
  constexpr std::uint32_t kRowsPerPart = 1u << 16;
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::uint32_t parts =
      dbf_.keepsWrites() ? 1 : std::clamp<std::uint32_t>(n / kRowsPerPart, 1, std::min(8u, hardware));
  if (parts == 1) {
    readPart(0, n, lostMemos_, keySums);
  } else {
    const std::uint32_t step = (n / parts + 63) / 64 * 64;
    std::vector<std::vector<LostMemo>> lost(parts);
    std::vector<std::optional<IndexKeySums>> sums(parts);
    std::vector<std::exception_ptr> failed(parts);
    std::vector<std::thread> threads;
    for (std::uint32_t p = 0; p < parts; ++p) {
      const std::uint32_t from = std::min(n, p * step), to = p + 1 == parts ? n : std::min(n, (p + 1) * step);
      if (keySums) sums[p].emplace(keySums->fresh());
      threads.emplace_back([&, p, from, to] {
        try {
          readPart(from, to, lost[p], sums[p] ? &*sums[p] : nullptr);
        } catch (...) {
          failed[p] = std::current_exception();
        }
      });
    }
    for (auto& t : threads) t.join();
    for (const auto& e : failed)
      if (e) std::rethrow_exception(e);
    for (std::uint32_t p = 0; p < parts; ++p) {
      lostMemos_.insert(lostMemos_.end(), lost[p].begin(), lost[p].end());
      if (keySums) keySums->add(*sums[p]);
    }
  }
  for (std::size_t f = 0; f < nf; ++f)
    if (!numbers[f].empty())
      for (std::uint32_t row = 0; row < n; ++row) columns_[f].number.set(row, numbers[f][row]);
  findLostMemos();
  editsSeen_ = dbf_.currentU32(kDbfEditCountOffset);
  for (RowEvents* e : events_) e->rowsReloaded();
  for (std::size_t t = 0; t < openTests_.size(); ++t) tests_.adopt(openTests_[t], std::move(openBits[t]));
  lookups_.makeFewValueLookups(indexFields_);
}

bool Table::othersEdited() const {
  return dbf_.isOpen() && dbf_.currentU32(kDbfEditCountOffset) != editsSeen_;
}

void Table::takeInOthersEdits() {
  if (!othersEdited()) return;
  editsSeen_ = dbf_.currentU32(kDbfEditCountOffset);
  // Any record may have changed: what was made of their texts goes, and
  // the blocks held are read again.
  for (RowEvents* e : events_) e->othersEdited();
  records_.clear();
}

void Table::countOwnEdits() {
  unsigned char count[4];
  PutU32(count, ++editsSeen_);
  dbf_.writeAt(kDbfEditCountOffset, count, sizeof count);
}

std::string_view Table::text(std::uint32_t row, int field) const {
  const unsigned char* rec = records_.record(dbf_, layout_, row);
  const auto width = static_cast<std::size_t>(layout_.fields[static_cast<std::size_t>(field)].width);
  return StoredText({reinterpret_cast<const char*>(rec + layout_.offsets[static_cast<std::size_t>(field)]), width}, width);
}

std::optional<double> Table::number(std::uint32_t row, int field) const {
  const double v = columns_[field].number.at(row);
  if (std::isnan(v)) return std::nullopt;
  return v;
}

void Table::findLostMemos() {
  memoStarts_.clear();
  if (!dbt_.isOpen()) return;
  for (std::size_t f = 0; f < layout_.fields.size(); ++f)
    if (layout_.fields[f].type == FieldType::Memo)
      for (const auto b : columns_[f].memo)
        if (b != 0) memoStarts_.push_back(b);
  std::sort(memoStarts_.begin(), memoStarts_.end());
  memoStarts_.erase(std::unique(memoStarts_.begin(), memoStarts_.end()), memoStarts_.end());
  // Memos do not overlap, so of those that start before the cut only the
  // last can run past it.
  if (dbt_.cut() && !memoStarts_.empty()) {
    const std::uint32_t last = memoStarts_.back();
    std::string damage;
    dbt_.read(last, dbt_.size(), damage);
    if (!damage.empty()) {
      memoStarts_.pop_back();
      for (std::size_t f = 0; f < layout_.fields.size(); ++f) {
        if (layout_.fields[f].type != FieldType::Memo) continue;
        auto& memo = columns_[f].memo;
        for (std::uint32_t r = 0; r < memo.size(); ++r)
          if (memo[r] == last) {
            lostMemos_.push_back({r, static_cast<int>(f), last});
            memo[r] = 0;
          }
      }
    }
  }
  if (lostMemos_.empty()) return;
  std::sort(lostMemos_.begin(), lostMemos_.end(), [](const LostMemo& a, const LostMemo& b) { return a.row < b.row; });
  std::string rows;
  constexpr std::size_t kListed = 10;
  for (std::size_t i = 0; i < lostMemos_.size() && i < kListed; ++i)
    rows += (i ? ", " : "") + std::to_string(lostMemos_[i].row + 1) + W(" (blok ") +
            std::to_string(lostMemos_[i].block) + ")";
  if (lostMemos_.size() > kListed) rows += W(" a ďalších ") + std::to_string(lostMemos_.size() - kListed);
  notice(W("V súbore ") + PathText(files_.dbt.string()) + W(" chýbajú texty záznamov ") + rows + W(" tabuľky ") +
         PathText(files_.dbf.string()) + W(" (súbor je skrátený alebo poškodený). Zobrazia sa prázdne."));
}

void Table::mendLostMemos() {
  if (lostMemos_.empty() && !(dbt_.isOpen() && dbt_.cut())) return;
  // What is left of a text cut short is no one's once its record names none.
  if (!lostMemos_.empty()) dbt_.markMaybeUnused();
  std::vector<unsigned char> rec(layout_.recordLength);
  for (const auto& lost : lostMemos_) {
    encodeRecord(lost.row, loadRow(lost.row), rec.data());
    dbf_.writeAt(layout_.recordOffset(lost.row), rec.data(), rec.size());
    records_.wrote(layout_, lost.row, rec.data());
  }
  lostMemos_.clear();
  // Only now that no record names a block past the end may new texts go there.
  dbt_.mendCut();
}

void Table::notice(const std::string& text) const {
  if (noticeHandler_)
    noticeHandler_(text);
  else
    pendingNotices_.push_back(text);
}

void Table::setNoticeHandler(NoticeHandler handler) {
  noticeHandler_ = std::move(handler);
  if (!noticeHandler_) return;
  auto pending = std::move(pendingNotices_);
  pendingNotices_.clear();
  for (const auto& text : pending) noticeHandler_(text);
}

void Table::reportMemoDamage(std::uint32_t row, std::uint32_t block, const std::string& why) const {
  if (!reportedRows_.insert(row).second) return;
  notice(W("Text záznamu ") + std::to_string(row + 1) + W(" tabuľky ") + PathText(files_.dbf.string()) +
         W(" je poškodený (blok ") + std::to_string(block) + W(" súboru ") + PathText(files_.dbt.string()) +
         "): " + why + W(". Zobrazí sa prázdny."));
}

std::uint64_t Table::memoEnd(std::uint32_t block) const {
  const auto next = std::upper_bound(memoStarts_.begin(), memoStarts_.end(), block);
  return next == memoStarts_.end() ? dbt_.size() : std::uint64_t{*next} * MemoFile::kBlockSize;
}

void Table::noteMemoStart(std::uint32_t block) {
  if (block == 0) return;
  if (memoStarts_.empty() || block > memoStarts_.back())
    memoStarts_.push_back(block);
  else if (const auto at = std::lower_bound(memoStarts_.begin(), memoStarts_.end(), block); *at != block)
    memoStarts_.insert(at, block);
}

std::string Table::memoAt(std::uint32_t block) const {
  if (block == 0 || !dbt_.isOpen() || std::uint64_t{block} * MemoFile::kBlockSize >= dbt_.size()) return {};
  std::string damage;
  std::string text = dbt_.read(block, memoEnd(block), damage);
  return damage.empty() ? text : std::string();
}

std::string Table::memo(std::uint32_t row, int field) const {
  const std::uint32_t block = memoBlock(row, field);
  if (block == 0 || !dbt_.isOpen()) return {};
  std::string damage;
  std::string text = dbt_.read(block, memoEnd(block), damage);
  if (!damage.empty()) reportMemoDamage(row, block, damage);
  return text;
}

std::vector<FieldValue> Table::loadRow(std::uint32_t row) const {
  std::vector<FieldValue> values(layout_.fields.size());
  for (std::size_t f = 0; f < values.size(); ++f) {
    const auto& c = columns_[f];
    auto& v = values[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character: v.text = text(row, static_cast<int>(f)); break;
      case FieldType::Date: v.day = c.day[row]; break;
      case FieldType::Logical: v.logical = c.logical[row]; break;
      case FieldType::Float:
      case FieldType::Numeric:
        if (const double n = c.number.at(row); !std::isnan(n)) v.number = n;
        break;
      case FieldType::Memo: v.memoBlock = c.memo[row]; break;
    }
  }
  return values;
}

void Table::setRow(std::uint32_t row, const std::vector<FieldValue>& values) {
  for (std::size_t f = 0; f < values.size(); ++f) {
    auto& c = columns_[f];
    const auto& v = values[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character: break;
      case FieldType::Date: c.day[row] = v.day; break;
      case FieldType::Logical: c.logical[row] = v.logical; break;
      case FieldType::Float:
      case FieldType::Numeric: c.number.set(row, v.number ? *v.number : NAN); break;
      case FieldType::Memo: c.memo[row] = v.memoBlock; break;
    }
  }
}

void Table::encodeRecord(std::uint32_t row, const std::vector<FieldValue>& values, unsigned char* rec) const {
  std::memset(rec, ' ', layout_.recordLength);
  if (row < deleted_.size() && deleted_[row]) rec[0] = '*';
  for (std::size_t f = 0; f < values.size(); ++f) EncodeField(layout_.fields[f], values[f], rec + layout_.offsets[f]);
}

void Table::writeRecord(std::uint32_t row, std::vector<FieldValue>& values) {
  if (row < keptFromRow_) keptOnlyAppends_ = false;
  mendLostMemos();
  // Texts first: a record must never point at a text that is not there yet.
  for (std::size_t f = 0; f < values.size(); ++f) {
    auto& v = values[f];
    if (layout_.fields[f].type == FieldType::Memo && v.memoChanged) {
      // A record being rewritten still holds the block of its old text.
      const std::uint32_t old = row < rowCount() ? columns_[f].memo[row] : 0;
      v.memoBlock = dbt_.grow(old, v.text);
      v.memoChanged = false;
      noteMemoStart(v.memoBlock);
    }
  }
  // A new last record takes the end-of-file mark with it in the same write.
  const bool last = row >= rowCount();
  std::vector<unsigned char> rec(layout_.recordLength + (last ? 1 : 0));
  encodeRecord(row, values, rec.data());
  if (last) rec.back() = 0x1A;
  dbf_.writeAt(layout_.recordOffset(row), rec.data(), rec.size());
  records_.wrote(layout_, row, rec.data());
  dirty_ = true;
  indexFileCurrent_ = false;
}

void Table::reloadAppended() {
  if (!dbf_.isOpen()) return;
  takeInOthersEdits();
  if (dbt_.isOpen()) dbt_.refresh();
  const std::uint32_t from = rowCount();
  // The count is read through the mapped header, which costs no system
  // call; only a count that grew needs the size.
  const std::uint32_t counted = dbf_.currentU32(4);
  if (counted <= from) return;
  const std::uint64_t size = dbf_.size();
  if (size < layout_.headerLength) return;
  // The count is written after the record: a counted record is whole.
  const auto count = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(counted, (size - layout_.headerLength) / layout_.recordLength));
  if (count <= from) return;
  std::vector<unsigned char> buf(static_cast<std::size_t>(count - from) * layout_.recordLength);
  dbf_.readExact(layout_.recordOffset(from), buf.data(), buf.size());
  const std::uint32_t memoLimit = dbt_.isOpen() ? dbt_.nextFreeBlock() : 0;
  std::vector<FieldValue> values(layout_.fields.size());
  for (std::uint32_t row = from; row < count; ++row) {
    const unsigned char* rec = buf.data() + static_cast<std::size_t>(row - from) * layout_.recordLength;
    for (std::size_t f = 0; f < values.size(); ++f) {
      DecodeField(layout_.fields[f], rec + layout_.offsets[f], values[f]);
      if (layout_.fields[f].type == FieldType::Memo && values[f].memoBlock >= memoLimit) values[f].memoBlock = 0;
    }
    addRow(values, rec[0] == '*');
  }
  layout_.recordCount = count;
}

void Table::holdWrites() {
  // A table that can only be read takes no lock; its first write says why.
  if (writesHeld_ || !dbf_.isOpen() || readOnly_) return;
  dbf_.lockHeader();
  writesHeld_ = true;
  reloadAppended();
  if (dbt_.isOpen()) dbt_.holdPointer();
}

void Table::releaseWrites() {
  if (!writesHeld_) return;
  writesHeld_ = false;
  if (editedInHold_) {
    editedInHold_ = false;
    countOwnEdits();
  }
  // Others take the memo file's end from its size, but its header is put
  // right before they may write.
  if (dbt_.isOpen()) dbt_.releasePointer();
  dbf_.unlockHeader();
}

void Table::keepWrites() {
  if (!writesHeld_) throw StoreError("Writes kept without the header lock of " + PathText(files_.dbf.string()));
  if (dbt_.isOpen()) dbt_.keepWrites();
  if (!dbf_.keepsWrites()) {
    keptFromRow_ = rowCount();
    keptOnlyAppends_ = true;
  }
  dbf_.keepWrites();
}

void Table::writeKept(bool newRowsStandAlone) {
  bool textsWritten = false;
  try {
    // A record never names a text that is not there yet.
    if (dbt_.isOpen()) dbt_.writeKept();
    textsWritten = true;
    dbf_.writeKept();
  } catch (const StoreError&) {
    if (newRowsStandAlone && keptOnlyAppends_ && dbf_.keepsWrites()) countWrittenNewRows(textsWritten);
    throw;
  }
}

void Table::countWrittenNewRows(bool textsWritten) {
  const std::uint32_t from = keptFromRow_;
  std::uint32_t whole = rowCount();
  if (!textsWritten) {
    // The texts go out as one piece from the lowest new block up: a new
    // row is whole when its texts end within what reached the file. A text
    // ends where the next row's first text starts, the last at the next
    // free block.
    const std::uint64_t written = dbt_.sizeOnDisk();
    std::uint64_t end = std::uint64_t{dbt_.nextFreeBlock()} * MemoFile::kBlockSize;
    for (std::uint32_t row = rowCount(); row-- > from;) {
      std::uint32_t first = 0;
      for (std::size_t f = 0; f < columns_.size(); ++f)
        if (layout_.fields[f].type == FieldType::Memo && columns_[f].memo[row] != 0 &&
            (first == 0 || columns_[f].memo[row] < first))
          first = columns_[f].memo[row];
      if (first == 0) continue;
      if (end > written) whole = row;
      end = std::uint64_t{first} * MemoFile::kBlockSize;
    }
  } else {
    // The records went out as one piece, and reached the file up to its size.
    const std::uint64_t onDisk = dbf_.sizeOnDisk(), firstNew = layout_.recordOffset(from);
    whole = onDisk > firstNew
                ? static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, from + (onDisk - firstNew) / layout_.recordLength))
                : from;
  }
  // What is not whole is forgotten; the end-of-file mark (where it needs no
  // room the file has not got) and the count follow the records that are,
  // the count last, as for one post.
  dbf_.dropKeptFrom(layout_.recordOffset(whole));
  if (whole == from) return;
  if (!textsWritten || dbf_.sizeOnDisk() > layout_.recordOffset(whole)) {
    const unsigned char eof = 0x1A;
    dbf_.writeAt(layout_.recordOffset(whole), &eof, 1);
  }
  DbfLayout counted = layout_;
  counted.recordCount = whole;
  const auto header = EncodeDbfHeader(counted);
  dbf_.writeAt(0, header.data(), kDbfAppendHeaderBytes);
  dbf_.writeKept();
  // Still keeping (nothing), so that the hold's end forgets the rows that
  // were not written and reads the table anew from its files.
  dbf_.keepWrites();
}

void Table::dropKeptWrites() {
  if (!dbf_.keepsWrites()) return;
  dbf_.dropKept();
  layout_ = ReadDbfLayout(dbf_);
  if (layout_.hasMemo()) {
    const bool pointerHeld = writesHeld_;
    dbt_ = MemoFile(files_.dbt.string(), layout_.dbase3Memo(), !readOnly_);
    if (pointerHeld) dbt_.holdPointer();
  }
  load();
  indexFileCurrent_ = false;
}

bool Table::othersAppended() const { return dbf_.isOpen() && dbf_.currentU32(4) > rowCount(); }

std::uint32_t Table::appendRow(std::vector<FieldValue>& values) {
  refuseIfReadOnly();
  const HeaderLock lock(dbf_, writesHeld_);
  // Another program may have appended since: the new record goes after its
  // records, never over them. While the lock is held nobody else appends.
  if (!writesHeld_) reloadAppended();
  const std::uint32_t row = rowCount();
  writeRecord(row, values);
  // The count last: until it is written the new record does not exist.
  layout_.recordCount = row + 1;
  // The rest of the header stays as it is: the count of edits belongs to
  // every writer, not to what this table last read.
  const auto header = EncodeDbfHeader(layout_);
  dbf_.writeAt(0, header.data(), kDbfAppendHeaderBytes);
  addRow(values, false);
  return row;
}

void Table::addRow(const std::vector<FieldValue>& values, bool deleted) {
  const std::uint32_t row = rowCount();
  deleted_.push_back(deleted ? 1 : 0);
  for (std::size_t f = 0; f < columns_.size(); ++f) {
    auto& c = columns_[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character: break;
      case FieldType::Date: c.day.push_back(0); break;
      case FieldType::Logical: c.logical.push_back(-1); break;
      case FieldType::Float:
      case FieldType::Numeric: c.number.push_back(); break;
      case FieldType::Memo: c.memo.push_back(0); break;
    }
  }
  setRow(row, values);
  for (std::size_t f = 0; f < values.size(); ++f)
    if (layout_.fields[f].type == FieldType::Memo) noteMemoStart(values[f].memoBlock);
  for (RowEvents* e : events_) e->rowAdded(row, values, deleted);
}

void Table::mergeStoredChanges(std::uint32_t row, std::vector<FieldValue>& values,
                               const std::vector<FieldValue>& before) {
  std::vector<unsigned char> rec(layout_.recordLength);
  if (dbf_.readAt(layout_.recordOffset(row), rec.data(), rec.size()) != rec.size()) return;
  if (before.size() != values.size()) return;
  const std::uint32_t memoLimit = dbt_.isOpen() ? dbt_.nextFreeBlock() : 0;
  FieldValue stored;
  for (std::size_t f = 0; f < values.size(); ++f) {
    auto& v = values[f];
    const auto& b = before[f];
    bool unchanged = false;
    switch (layout_.fields[f].type) {
      case FieldType::Character: unchanged = v.text == b.text; break;
      case FieldType::Date: unchanged = v.day == b.day; break;
      case FieldType::Logical: unchanged = v.logical == b.logical; break;
      case FieldType::Float:
      case FieldType::Numeric: unchanged = v.number == b.number; break;
      case FieldType::Memo: unchanged = !v.memoChanged && v.memoBlock == b.memoBlock; break;
    }
    if (!unchanged) continue;
    DecodeField(layout_.fields[f], rec.data() + layout_.offsets[f], stored);
    if (layout_.fields[f].type == FieldType::Memo) {
      if (stored.memoBlock >= memoLimit) continue;
      noteMemoStart(stored.memoBlock);
    }
    v = stored;
  }
}

void Table::updateRow(std::uint32_t row, std::vector<FieldValue>& values, const std::vector<FieldValue>& loaded) {
  refuseIfReadOnly();
  const HeaderLock lock(dbf_, writesHeld_);
  // A new text goes after what another program appended.
  if (!writesHeld_) reloadAppended();
  mergeStoredChanges(row, values, loaded);
  for (RowEvents* e : events_) e->rowChanging(row, values, loaded);
  writeRecord(row, values);
  setRow(row, values);
  for (RowEvents* e : events_) e->rowChanged(row, values);
  if (writesHeld_)
    editedInHold_ = true;
  else
    countOwnEdits();
}

}  // namespace tarabuk
