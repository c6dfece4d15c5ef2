#include "store/table.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>


#include "store/collation.h"
#include "store/header_lock.h"
#include "store/row_marks.h"
#include "store/store_error.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {


// Unique over every table of the process, so that a filter never takes a
// slot of one table for a slot of another opened at the same address.
std::uint64_t newKeptVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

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

void Table::load() {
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
  const std::uint32_t blockRows = std::max<std::uint32_t>(1, (1u << 20) / layout_.recordLength);
  std::vector<unsigned char> buf(static_cast<std::size_t>(blockRows) * layout_.recordLength);
  const std::uint32_t memoLimit = dbt_.isOpen() ? dbt_.nextFreeBlock() : 0;
  FieldValue v;
  for (std::uint32_t first = 0; first < n; first += blockRows) {
    const std::uint32_t count = std::min(blockRows, n - first);
    dbf_.readExact(layout_.recordOffset(first), buf.data(),
                   static_cast<std::size_t>(count) * layout_.recordLength);
    for (std::uint32_t i = 0; i < count; ++i) {
      const unsigned char* rec = buf.data() + static_cast<std::size_t>(i) * layout_.recordLength;
      const std::uint32_t row = first + i;
      deleted_[row] = rec[0] == '*';
      for (std::size_t f = 0; f < nf; ++f) {
        const auto& def = layout_.fields[f];
        if (def.type == FieldType::Character) continue;  // read from the file when asked for
        DecodeField(def, rec + layout_.offsets[f], v);
        auto& c = columns_[f];
        switch (def.type) {
          case FieldType::Character: break;
          case FieldType::Date: c.day[row] = v.day; break;
          case FieldType::Logical: c.logical[row] = v.logical; break;
          case FieldType::Float:
          case FieldType::Numeric: c.number.set(row, v.number ? *v.number : NAN); break;
          case FieldType::Memo:
            if (v.memoBlock >= memoLimit && v.memoBlock != 0) {
              lostMemos_.push_back({row, static_cast<int>(f), v.memoBlock});
              c.memo[row] = 0;
            } else {
              c.memo[row] = v.memoBlock;
            }
            break;
        }
      }
    }
  }
  findLostMemos();
  hashes_.assign(nf, std::nullopt);
  sortKeys_.assign(nf, std::nullopt);
  sortKeyMade_.assign(nf, {});
  orders_.assign(indexes_.size() + 1, std::nullopt);
  moved_.assign(indexes_.size() + 1, {});
  forgetKeptTests();
  editsSeen_ = dbf_.currentU32(kDbfEditCountOffset);
  makeFewValueLookups();
}

void Table::forgetKeptTests() {
  keptTests_.clear();
  keptVersion_ = newKeptVersion();
  exact_.assign(layout_.fields.size(), {});
}

namespace {

// A lookup notes its exact lists while it has at most this many values: a
// folder name each, not a sender or a subject each.
constexpr std::size_t kExactLists = 4096;

}  // namespace

bool Table::exactList(const TextTest& equality) const {
  if (equality.prefix || equality.field < 0 || static_cast<std::size_t>(equality.field) >= exact_.size()) return false;
  const auto& lists = exact_[static_cast<std::size_t>(equality.field)];
  const auto it = lists.find(TextKey(equality.upper));
  return it != lists.end() && it->second == equality.upper;
}

void Table::checkExactLists(const std::vector<FieldValue>& values) {
  for (std::size_t f = 0; f < exact_.size() && f < values.size(); ++f) {
    auto& lists = exact_[f];
    if (lists.empty()) continue;
    const std::string_view text = StoredText(values[f].text, static_cast<std::size_t>(layout_.fields[f].width));
    const auto it = lists.find(TextKey(text));
    if (it != lists.end() && CompareUpper(TrimBlanksRight(text), it->second) != 0) lists.erase(it);
  }
}

bool Table::othersEdited() const {
  return dbf_.isOpen() && dbf_.currentU32(kDbfEditCountOffset) != editsSeen_;
}

void Table::takeInOthersEdits() {
  if (!othersEdited()) return;
  editsSeen_ = dbf_.currentU32(kDbfEditCountOffset);
  // Any record may have changed: the kept tests and the equality lookups
  // are made anew when next asked for, and the blocks held are read again.
  forgetKeptTests();
  for (auto& lookup : hashes_) lookup.reset();
  records_.clear();
}

void Table::countOwnEdits() {
  unsigned char count[4];
  PutU32(count, ++editsSeen_);
  dbf_.writeAt(kDbfEditCountOffset, count, sizeof count);
}

int Table::keptTest(int field, std::string_view upper, bool prefix) const {
  for (std::size_t i = 0; i < keptTests_.size(); ++i) {
    const TextTest& t = keptTests_[i].test;
    if (t.field == field && t.prefix == prefix && t.upper == upper) return static_cast<int>(i);
  }
  return -1;
}

void Table::keepTextTests(const std::vector<TextTest>& tests) {
  const std::uint64_t asked = ++keptClock_;
  std::vector<std::size_t> made;
  for (const auto& test : tests) {
    if (test.field < 0 || static_cast<std::size_t>(test.field) >= layout_.fields.size() ||
        layout_.fields[static_cast<std::size_t>(test.field)].type != FieldType::Character)
      continue;
    if (const int slot = keptTest(test.field, test.upper, test.prefix); slot >= 0) {
      keptTests_[static_cast<std::size_t>(slot)].asked = asked;
      continue;
    }
    std::size_t slot = keptTests_.size();
    if (slot == kKeptTests) {
      // The one asked for least recently, not by this filter.
      slot = 0;
      for (std::size_t i = 1; i < keptTests_.size(); ++i)
        if (keptTests_[i].asked < keptTests_[slot].asked) slot = i;
      if (keptTests_[slot].asked == asked) break;
      keptVersion_ = newKeptVersion();
    } else {
      keptTests_.emplace_back();
    }
    KeptTest& kept = keptTests_[slot];
    kept.test = test;
    kept.asked = asked;
    kept.matches.assign((static_cast<std::size_t>(rowCount()) + 63) / 64, 0);
    made.push_back(slot);
  }
  if (made.empty()) return;
  // One pass in record order for every new test.
  for (std::uint32_t r = 0; r < rowCount(); ++r)
    for (const std::size_t slot : made) {
      KeptTest& kept = keptTests_[slot];
      if (kept.test.matches(text(r, kept.test.field))) kept.matches[r >> 6] |= std::uint64_t{1} << (r & 63);
    }
}

void Table::setKeptBits(std::uint32_t row, const std::vector<FieldValue>& values) {
  for (KeptTest& kept : keptTests_) {
    const auto f = static_cast<std::size_t>(kept.test.field);
    if (f >= values.size()) continue;
    const auto width = static_cast<std::size_t>(layout_.fields[f].width);
    const std::uint64_t bit = std::uint64_t{1} << (row & 63);
    if (kept.test.matches(StoredText(values[f].text, width)))
      kept.matches[row >> 6] |= bit;
    else
      kept.matches[row >> 6] &= ~bit;
  }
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

std::uint64_t Table::TextKey(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32) --n;
  // FNV-1a over the upper-cased bytes, then a finishing mix so that the
  // low bits a hash table uses depend on every byte.
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= kUpperCaseCE[static_cast<unsigned char>(text[i])];
    h *= 1099511628211ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

std::uint64_t Table::NumberKey(double value) {
  if (std::isnan(value)) return 0x7ff8000000000000ull;  // blank
  if (value == 0) value = 0;                              // -0 equals 0
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t Table::keyOf(std::uint32_t row, int field) const {
  const auto& c = columns_[field];
  switch (layout_.fields[field].type) {
    case FieldType::Character: return TextKey(text(row, field));
    case FieldType::Date: return DayKey(c.day[row]);
    case FieldType::Float:
    case FieldType::Numeric: return NumberKey(c.number.at(row));
    case FieldType::Logical: return LogicalKey(c.logical[row]);
    case FieldType::Memo: return 0;
  }
  return 0;
}

bool Table::makeLookup(int field, std::size_t mostValues) {
  auto& h = hashes_[field];
  h.emplace();
  h->reserve(mostValues ? mostValues : rowCount() + 16);
  // A character field's lists whose rows all hold one text, letter case
  // aside, are noted as exact while the values are few: the texts are at
  // hand here, and a folder's view need not read them again.
  const bool text = layout_.fields[field].type == FieldType::Character;
  std::unordered_map<std::uint64_t, std::string> pure;
  std::unordered_set<std::uint64_t> mixed;
  bool tracking = text;
  for (std::uint32_t r = 0; r < rowCount(); ++r) {
    if (deleted_[r]) continue;
    if (!tracking) {
      (*h)[keyOf(r, field)].push_back(r);
    } else {
      const std::string_view t = this->text(r, field);
      const std::uint64_t k = TextKey(t);
      (*h)[k].push_back(r);
      if (!mixed.count(k)) {
        const auto [it, fresh] = pure.try_emplace(k);
        if (fresh) {
          it->second = UpperCaseCE(TrimBlanksRight(t));
        } else if (CompareUpper(TrimBlanksRight(t), it->second) != 0) {
          pure.erase(it);
          mixed.insert(k);
        }
      }
      if (h->size() > kExactLists) {
        tracking = false;
        pure.clear();
      }
    }
    if (mostValues && h->size() > mostValues) {
      h.reset();
      return false;
    }
  }
  for (auto& [k, upper] : pure) exact_[static_cast<std::size_t>(field)].emplace(k, std::move(upper));
  return true;
}

void Table::makeFewValueLookups() {
  // The fields an index leads with, such as the folder of a discussion:
  // made at the open, so that the first view of a folder reads no text. A field with many values (a subject) is left to
  // the first filter that asks, and gives up early.
  constexpr std::size_t kFewValues = 256;
  for (const auto& fields : indexFields_) {
    if (fields.empty()) continue;
    const int f = fields.front();
    if (layout_.fields[static_cast<std::size_t>(f)].type == FieldType::Character && !hashes_[f])
      makeLookup(f, kFewValues);
  }
}

const std::vector<std::uint32_t>& Table::rowsWithKey(int field, std::uint64_t key) {
  auto& h = hashes_[field];
  if (!h) makeLookup(field, 0);
  static const std::vector<std::uint32_t> none;
  const auto it = h->find(key);
  return it == h->end() ? none : it->second;
}

const std::string& Table::sortKey(std::uint32_t row, int field) {
  auto& keys = sortKeys_[field];
  auto& made = sortKeyMade_[field];
  if (!keys) {
    keys.emplace(rowCount());
    made.assign(rowCount(), 0);
  }
  if (!made[row]) {
    (*keys)[row] = SlovakSortKey(text(row, field));
    made[row] = 1;
  }
  return (*keys)[row];
}

void Table::makeSortKeys(int field, const std::vector<std::uint32_t>& rows) {
  if (rows.size() < 2) return;
  sortKey(rows.front(), field);  // makes the key store
  const auto& made = sortKeyMade_[field];
  std::vector<std::uint32_t> missing;
  for (const auto r : rows)
    if (!made[r]) missing.push_back(r);
  std::sort(missing.begin(), missing.end());
  for (const auto r : missing) sortKey(r, field);
}

std::uint64_t Table::keyWord(int index, std::uint32_t row, std::size_t offset) {
  // The key of row in index as bytes whose plain order is indexLess: a text
  // as its collation key and a 0 (which no collation key holds, so a key
  // stays in front of the longer ones it begins), a date as four bytes, a
  // logical as one, a number as a blank mark and eight bytes, and the row
  // last. This gives the eight bytes from offset.
  unsigned char word[8] = {};
  std::size_t at = 0;  // stream position of the next byte
  int n = 0;
  auto put = [&](const unsigned char* bytes, std::size_t count) {
    if (at + count <= offset) {
      at += count;
      return;
    }
    for (std::size_t i = at < offset ? offset - at : 0; i < count && n < 8; ++i) word[n++] = bytes[i];
    at += count;
  };
  auto putU32 = [&](std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    put(b, 4);
  };
  static const unsigned char kEnd = 0;
  for (const int f : indexFields_[static_cast<std::size_t>(index)]) {
    if (n == 8) break;
    const auto& c = columns_[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character: {
        const std::string& key = sortKey(row, f);
        put(reinterpret_cast<const unsigned char*>(key.data()), key.size());
        put(&kEnd, 1);
        break;
      }
      case FieldType::Date: putU32(static_cast<std::uint32_t>(c.day[row]) ^ 0x80000000u); break;
      case FieldType::Logical: {
        const auto v = static_cast<unsigned char>(c.logical[row] + 1);
        put(&v, 1);
        break;
      }
      case FieldType::Float:
      case FieldType::Numeric: {
        double v = c.number.at(row);
        const unsigned char blank = std::isnan(v) ? 0 : 1;
        put(&blank, 1);
        if (!blank || v == 0) v = 0;  // -0 equals 0
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
        putU32(static_cast<std::uint32_t>(bits >> 32));
        putU32(static_cast<std::uint32_t>(bits));
        break;
      }
      case FieldType::Memo: break;
    }
  }
  putU32(row);
  std::uint64_t w = 0;
  for (const unsigned char b : word) w = (w << 8) | b;
  return w;
}

void Table::sortByKey(int index, std::vector<std::uint32_t>& rows) {
  // Eight key bytes at a time, held beside the rows: a run of rows whose
  // bytes so far are equal is sorted by the next eight. Subjects that begin
  // alike cost a few more rounds, not a comparison of whole keys each time.
  struct Entry {
    std::uint64_t word;
    std::uint32_t row;
  };
  // The collation keys are made first, in record order: the texts are read
  // from the file, which a pass in its own order reads block by block.
  for (const int f : indexFields_[static_cast<std::size_t>(index)])
    if (layout_.fields[f].type == FieldType::Character) makeSortKeys(f, rows);
  std::vector<Entry> entries(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) entries[i].row = rows[i];
  struct Run {
    std::size_t begin, end, offset;
  };
  std::vector<Run> runs{{0, entries.size(), 0}};
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(run.begin);
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(run.end);
    for (auto e = first; e != last; ++e) e->word = keyWord(index, e->row, run.offset);
    std::sort(first, last, [](const Entry& a, const Entry& b) { return a.word < b.word; });
    // The row ends every key, so runs end; only a row given twice would
    // run on past every key's end.
    constexpr std::size_t kLongestKey = 1 << 14;
    for (std::size_t i = run.begin; i < run.end;) {
      std::size_t j = i + 1;
      while (j < run.end && entries[j].word == entries[i].word) ++j;
      if (j - i > 1 && run.offset < kLongestKey) runs.push_back({i, j, run.offset + 8});
      i = j;
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = entries[i].row;
}

bool Table::indexLess(int index, std::uint32_t a, std::uint32_t b) {
  if (index < 0) return a < b;
  for (const int f : indexFields_[static_cast<std::size_t>(index)]) {
    switch (layout_.fields[f].type) {
      case FieldType::Character: {
        const int c = sortKey(a, f).compare(sortKey(b, f));
        if (c != 0) return c < 0;
        break;
      }
      case FieldType::Date: {
        const auto da = columns_[f].day[a], db = columns_[f].day[b];
        if (da != db) return da < db;
        break;
      }
      case FieldType::Float:
      case FieldType::Numeric: {
        // Blank numbers first.
        const double na = columns_[f].number.at(a), nb = columns_[f].number.at(b);
        const bool ba = std::isnan(na), bb = std::isnan(nb);
        if (ba != bb) return ba;
        if (!ba && na != nb) return na < nb;
        break;
      }
      case FieldType::Logical: {
        if (columns_[f].logical[a] != columns_[f].logical[b])
          return columns_[f].logical[a] < columns_[f].logical[b];
        break;
      }
      case FieldType::Memo: break;
    }
  }
  return a < b;
}

const std::vector<std::uint32_t>& Table::order(int index) {
  const auto slot = static_cast<std::size_t>(index + 1);
  auto& o = orders_[slot];
  if (o) {
    refreshOrder(slot);
    return *o;
  }
  o.emplace();
  o->reserve(rowCount());
  for (std::uint32_t r = 0; r < rowCount(); ++r)
    if (!deleted_[r]) o->push_back(r);
  if (index >= 0) sortByKey(index, *o);
  moved_[slot].clear();
  return *o;
}

void Table::orderMoved(std::size_t slot, std::uint32_t row) {
  auto& o = orders_[slot];
  if (!o) return;
  auto& moved = moved_[slot];
  moved.push_back(row);
  // Past this many, putting them back one by one costs more than a new sort.
  if (moved.size() > o->size() / 2 + 64) {
    o.reset();
    moved.clear();
  }
}

namespace {

// What one comparison in a sort costs against one step of a pass over an
// order.
constexpr std::size_t kKeyCompareCost = 16;

}  // namespace

void Table::refreshOrder(std::size_t slot) {
  auto& moved = moved_[slot];
  if (moved.empty()) return;
  auto& o = *orders_[slot];
  const int index = static_cast<int>(slot) - 1;
  auto less = [&](std::uint32_t a, std::uint32_t b) { return indexLess(index, a, b); };
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  markRows(rowMarks_, moved, rowCount());
  o.erase(std::remove_if(o.begin(), o.end(), [&](std::uint32_t r) { return marked(rowMarks_, r); }), o.end());
  clearRows(rowMarks_, moved);
  moved.erase(std::remove_if(moved.begin(), moved.end(), [&](std::uint32_t r) { return deleted_[r] != 0; }),
              moved.end());
  // The rows that stayed are still in order; each moved row goes in front of
  // the first of them that is not less than it.
  sortByKey(index, moved);
  std::vector<std::uint32_t> merged;
  merged.reserve(o.size() + moved.size());
  auto from = o.begin();
  for (const auto r : moved) {
    const auto at = std::lower_bound(from, o.end(), r, less);
    merged.insert(merged.end(), from, at);
    merged.push_back(r);
    from = at;
  }
  merged.insert(merged.end(), from, o.end());
  o.swap(merged);
  moved.clear();
}

void Table::sortRows(int index, std::vector<std::uint32_t>& rows) {
  if (rows.size() < 2) return;
  if (index < 0) {
    std::sort(rows.begin(), rows.end());
    return;
  }
  const auto slot = static_cast<std::size_t>(index + 1);
  const std::size_t k = rows.size(), n = rowCount();
  // Sorting costs about k log k comparisons; picking the rows out of the kept
  // order costs a pass over it, after the moved rows are put back. The first
  // sort of the whole table pays off when the set is a large share of it, as
  // the set of a view is: the next switch to it finds the order kept.
  bool pick;
  if (orders_[slot])
    pick = k * std::bit_width(k) * kKeyCompareCost >=
           n + moved_[slot].size() * std::bit_width(n) * kKeyCompareCost;
  else
    pick = k * 8 >= n;
  if (!pick) {
    sortByKey(index, rows);
    return;
  }
  const auto& o = order(index);
  markRows(rowMarks_, rows, rowCount());
  std::vector<std::uint32_t> picked;
  picked.reserve(k);
  for (const auto r : o)
    if (marked(rowMarks_, r)) picked.push_back(r);
  clearRows(rowMarks_, rows);
  if (picked.size() == k)
    rows.swap(picked);
  else  // a row twice, or one the order does not hold
    sortByKey(index, rows);
}

void Table::setRow(std::uint32_t row, const std::vector<FieldValue>& values) {
  setKeptBits(row, values);
  checkExactLists(values);
  for (std::size_t f = 0; f < values.size(); ++f) {
    auto& c = columns_[f];
    const auto& v = values[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character:
        if (sortKeys_[f]) sortKeyMade_[f][row] = 0;
        break;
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

namespace {


}  // namespace

void Table::takeInAppended() {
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
  takeInAppended();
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
  dbf_.keepWrites();
}

void Table::writeKept() {
  // A record never names a text that is not there yet.
  if (dbt_.isOpen()) dbt_.writeKept();
  dbf_.writeKept();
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
  if (!writesHeld_) takeInAppended();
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
  if ((row & 63) == 0)
    for (KeptTest& kept : keptTests_) kept.matches.push_back(0);
  for (std::size_t f = 0; f < columns_.size(); ++f) {
    auto& c = columns_[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character:
        if (sortKeys_[f]) {
          sortKeys_[f]->emplace_back();
          sortKeyMade_[f].push_back(0);
        }
        break;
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
  for (std::size_t f = 0; f < hashes_.size(); ++f)
    if (hashes_[f]) (*hashes_[f])[keyOf(row, static_cast<int>(f))].push_back(row);
  if (orders_[0] && !deleted) orders_[0]->push_back(row);
  for (std::size_t slot = 1; slot < orders_.size(); ++slot) orderMoved(slot, row);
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
  if (!writesHeld_) takeInAppended();
  mergeStoredChanges(row, values, loaded);
  std::vector<std::uint64_t> oldKeys(hashes_.size());
  for (std::size_t f = 0; f < hashes_.size(); ++f)
    if (hashes_[f]) oldKeys[f] = keyOf(row, static_cast<int>(f));
  // Which orders the new values move the row in, asked before the record
  // on disk (which the texts are read from) says the new ones. A text
  // another program changed since the edit read it moves the row as well:
  // the orders may have placed it by either.
  std::vector<std::size_t> movedIn;
  for (std::size_t i = 0; i < indexFields_.size(); ++i) {
    bool keyChanged = false;
    for (const int f : indexFields_[i]) {
      const auto& v = values[static_cast<std::size_t>(f)];
      const auto& c = columns_[static_cast<std::size_t>(f)];
      switch (layout_.fields[f].type) {
        case FieldType::Character: {
          const auto width = static_cast<std::size_t>(layout_.fields[f].width);
          const std::string_view now = StoredText(v.text, width);
          keyChanged |= text(row, f) != now;
          if (static_cast<std::size_t>(f) < loaded.size())
            keyChanged |= StoredText(loaded[static_cast<std::size_t>(f)].text, width) != now;
          break;
        }
        case FieldType::Date: keyChanged |= c.day[row] != v.day; break;
        default: keyChanged = true; break;
      }
    }
    if (keyChanged) movedIn.push_back(i + 1);
  }
  writeRecord(row, values);
  for (const std::size_t slot : movedIn) orderMoved(slot, row);
  setRow(row, values);
  for (std::size_t f = 0; f < hashes_.size(); ++f) {
    if (!hashes_[f]) continue;
    const std::uint64_t newKey = keyOf(row, static_cast<int>(f));
    if (newKey == oldKeys[f]) continue;
    // Lists stay in record order, so the filter's candidates need no sort.
    auto& list = (*hashes_[f])[oldKeys[f]];
    const auto it = std::lower_bound(list.begin(), list.end(), row);
    if (it != list.end() && *it == row) list.erase(it);
    auto& into = (*hashes_[f])[newKey];
    into.insert(std::lower_bound(into.begin(), into.end(), row), row);
  }
  if (writesHeld_)
    editedInHold_ = true;
  else
    countOwnEdits();
}

}  // namespace tarabuk
