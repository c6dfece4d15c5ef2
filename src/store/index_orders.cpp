#include "store/index_orders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "store/collation.h"
#include "store/dbf_format.h"
#include "store/row_marks.h"
#include "store/table.h"

namespace tarabuk {
namespace {

// What one comparison in a sort costs against one step of a pass over an
// order.
constexpr std::size_t kKeyCompareCost = 16;

}  // namespace

IndexOrders::IndexOrders(const Table& table, const std::vector<std::vector<int>>& indexFields)
    : table_(table), indexFields_(indexFields) {}

void IndexOrders::rowsReloaded() {
  const std::size_t nf = table_.fields().size();
  sortKeys_.assign(nf, std::nullopt);
  sortKeyMade_.assign(nf, {});
  orders_.assign(indexFields_.size() + 1, std::nullopt);
  moved_.assign(indexFields_.size() + 1, {});
}

const std::string& IndexOrders::sortKey(std::uint32_t row, int field) {
  auto& keys = sortKeys_[static_cast<std::size_t>(field)];
  auto& made = sortKeyMade_[static_cast<std::size_t>(field)];
  if (!keys) {
    keys.emplace(table_.rowCount());
    made.assign(table_.rowCount(), 0);
  }
  if (!made[row]) {
    (*keys)[row] = SlovakSortKey(table_.text(row, field));
    made[row] = 1;
  }
  return (*keys)[row];
}

void IndexOrders::makeSortKeys(int field, const std::vector<std::uint32_t>& rows) {
  if (rows.size() < 2) return;
  sortKey(rows.front(), field);  // makes the key store
  const auto& made = sortKeyMade_[static_cast<std::size_t>(field)];
  std::vector<std::uint32_t> missing;
  for (const auto r : rows)
    if (!made[r]) missing.push_back(r);
  std::sort(missing.begin(), missing.end());
  // Names and subjects repeat from post to post: a text seen before takes
  // its collation key from the row that had it first.
  auto& keys = *sortKeys_[static_cast<std::size_t>(field)];
  auto& madeNow = sortKeyMade_[static_cast<std::size_t>(field)];
  // The texts remembered are bounded, so that a table of distinct texts
  // costs no second copy of them.
  constexpr std::size_t kMostRemembered = 1u << 16;
  std::unordered_map<std::string, std::uint32_t> seen;
  std::string text;
  for (const auto r : missing) {
    text.assign(table_.text(r, field));
    const auto at = seen.find(text);
    if (at != seen.end()) {
      keys[r] = keys[at->second];
    } else {
      keys[r] = SlovakSortKey(text);
      if (seen.size() < kMostRemembered) seen.emplace(text, r);
    }
    madeNow[r] = 1;
  }
}

std::uint64_t IndexOrders::keyWord(int index, std::uint32_t row, std::size_t offset) {
  // The key of row in index as bytes whose plain order is less(): a text
  // as its collation key and a 0 (which no collation key holds, so a key
  // stays in front of the longer ones it begins), a date as four bytes, a
  // logical as one, a number as a blank mark and eight bytes, and the row
  // last. This gives the eight bytes from offset.
  const auto& fields = table_.fields();
  // Most rounds of a sort read within one text's collation key: those
  // eight bytes are taken as they stand.
  {
    std::size_t start = 0;
    for (const int f : indexFields_[static_cast<std::size_t>(index)]) {
      std::size_t size = 0;
      const std::string* key = nullptr;
      switch (fields[static_cast<std::size_t>(f)].type) {
        case FieldType::Character:
          key = &sortKey(row, f);
          size = key->size() + 1;
          break;
        case FieldType::Date: size = 4; break;
        case FieldType::Logical: size = 1; break;
        case FieldType::Float:
        case FieldType::Numeric: size = 9; break;
        case FieldType::Memo: break;
      }
      if (offset < start + size) {
        if (key && offset + 8 <= start + key->size()) {
          std::uint64_t w;
          std::memcpy(&w, key->data() + (offset - start), 8);
          if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
          return w;
        }
        break;
      }
      start += size;
    }
  }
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
    switch (fields[static_cast<std::size_t>(f)].type) {
      case FieldType::Character: {
        const std::string& key = sortKey(row, f);
        put(reinterpret_cast<const unsigned char*>(key.data()), key.size());
        put(&kEnd, 1);
        break;
      }
      case FieldType::Date: putU32(static_cast<std::uint32_t>(table_.day(row, f)) ^ 0x80000000u); break;
      case FieldType::Logical: {
        const auto v = static_cast<unsigned char>(table_.logical(row, f) + 1);
        put(&v, 1);
        break;
      }
      case FieldType::Float:
      case FieldType::Numeric: {
        double v = table_.numberOrNan(row, f);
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

void IndexOrders::sortByKey(int index, std::vector<std::uint32_t>& rows) {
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
    if (table_.fields()[static_cast<std::size_t>(f)].type == FieldType::Character) makeSortKeys(f, rows);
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

bool IndexOrders::less(int index, std::uint32_t a, std::uint32_t b) {
  if (index < 0) return a < b;
  const auto& fields = table_.fields();
  for (const int f : indexFields_[static_cast<std::size_t>(index)]) {
    switch (fields[static_cast<std::size_t>(f)].type) {
      case FieldType::Character: {
        const int c = sortKey(a, f).compare(sortKey(b, f));
        if (c != 0) return c < 0;
        break;
      }
      case FieldType::Date: {
        const auto da = table_.day(a, f), db = table_.day(b, f);
        if (da != db) return da < db;
        break;
      }
      case FieldType::Float:
      case FieldType::Numeric: {
        // Blank numbers first.
        const double na = table_.numberOrNan(a, f), nb = table_.numberOrNan(b, f);
        const bool ba = std::isnan(na), bb = std::isnan(nb);
        if (ba != bb) return ba;
        if (!ba && na != nb) return na < nb;
        break;
      }
      case FieldType::Logical: {
        const auto la = table_.logical(a, f), lb = table_.logical(b, f);
        if (la != lb) return la < lb;
        break;
      }
      case FieldType::Memo: break;
    }
  }
  return a < b;
}

const std::vector<std::uint32_t>& IndexOrders::order(int index) {
  const auto slot = static_cast<std::size_t>(index + 1);
  auto& o = orders_[slot];
  if (o) {
    refresh(slot);
    return *o;
  }
  o.emplace();
  const std::uint32_t n = table_.rowCount();
  o->reserve(n);
  for (std::uint32_t r = 0; r < n; ++r)
    if (!table_.deleted(r)) o->push_back(r);
  if (index >= 0) sortByKey(index, *o);
  moved_[slot].clear();
  return *o;
}

void IndexOrders::moved(std::size_t slot, std::uint32_t row) {
  auto& o = orders_[slot];
  if (!o) return;
  auto& rows = moved_[slot];
  rows.push_back(row);
  // Past this many, putting them back one by one costs more than a new sort.
  if (rows.size() > o->size() / 2 + 64) {
    o.reset();
    rows.clear();
  }
}

void IndexOrders::refresh(std::size_t slot) {
  auto& moved = moved_[slot];
  if (moved.empty()) return;
  auto& o = *orders_[slot];
  const int index = static_cast<int>(slot) - 1;
  auto lessThan = [&](std::uint32_t a, std::uint32_t b) { return less(index, a, b); };
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  markRows(rowMarks_, moved, table_.rowCount());
  o.erase(std::remove_if(o.begin(), o.end(), [&](std::uint32_t r) { return marked(rowMarks_, r); }), o.end());
  clearRows(rowMarks_, moved);
  moved.erase(std::remove_if(moved.begin(), moved.end(), [&](std::uint32_t r) { return table_.deleted(r); }),
              moved.end());
  // The rows that stayed are still in order; each moved row goes in front of
  // the first of them that is not less than it.
  sortByKey(index, moved);
  std::vector<std::uint32_t> merged;
  merged.reserve(o.size() + moved.size());
  auto from = o.begin();
  for (const auto r : moved) {
    const auto at = std::lower_bound(from, o.end(), r, lessThan);
    merged.insert(merged.end(), from, at);
    merged.push_back(r);
    from = at;
  }
  merged.insert(merged.end(), from, o.end());
  o.swap(merged);
  moved.clear();
}

void IndexOrders::sortRows(int index, std::vector<std::uint32_t>& rows) {
  if (rows.size() < 2) return;
  if (index < 0) {
    std::sort(rows.begin(), rows.end());
    return;
  }
  const auto slot = static_cast<std::size_t>(index + 1);
  const std::size_t k = rows.size(), n = table_.rowCount();
  // Sorting costs about k log k comparisons; picking the rows out of the cached
  // order costs a pass over it, after the moved rows are put back. The first
  // sort of the whole table pays off when the set is a large share of it, as
  // the set of a view is: the next switch to it finds the order cached.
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
  markRows(rowMarks_, rows, table_.rowCount());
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

bool IndexOrders::adopt(std::vector<std::vector<std::uint32_t>>&& orders) {
  const std::uint32_t n = table_.rowCount();
  // Each order must hold every live row exactly once, or it is not ours.
  // The marks are all clear between uses, and cleared after each order.
  rowMarks_.resize(std::max(rowMarks_.size(), (static_cast<std::size_t>(n) + 63) / 64), 0);
  for (const auto& o : orders) {
    bool whole = true;
    for (const auto r : o) {
      if (r >= n || table_.deleted(r) || marked(rowMarks_, r)) {
        whole = false;
        break;
      }
      rowMarks_[r >> 6] |= std::uint64_t{1} << (r & 63);
    }
    std::fill(rowMarks_.begin(), rowMarks_.end(), 0);
    if (!whole) return false;
  }
  for (std::size_t i = 0; i < orders.size() && i + 1 < orders_.size(); ++i) {
    orders_[i + 1] = std::move(orders[i]);
    moved_[i + 1].clear();
  }
  return true;
}

void IndexOrders::rowAdded(std::uint32_t row, const std::vector<FieldValue>&, bool deleted) {
  for (std::size_t f = 0; f < sortKeys_.size(); ++f)
    if (sortKeys_[f]) {
      sortKeys_[f]->emplace_back();
      sortKeyMade_[f].push_back(0);
    }
  if (orders_[0] && !deleted) orders_[0]->push_back(row);
  for (std::size_t slot = 1; slot < orders_.size(); ++slot) moved(slot, row);
}

void IndexOrders::rowChanging(std::uint32_t row, const std::vector<FieldValue>& values,
                              const std::vector<FieldValue>& loaded) {
  // Which orders the new values move the row in, asked before the record on
  // disk (which the texts are read from) says the new ones. A text another
  // program changed since the edit read it moves the row as well: the
  // orders may have placed it by either.
  const auto& fields = table_.fields();
  movedIn_.clear();
  for (std::size_t i = 0; i < indexFields_.size(); ++i) {
    bool keyChanged = false;
    for (const int f : indexFields_[i]) {
      const auto fi = static_cast<std::size_t>(f);
      const auto& v = values[fi];
      switch (fields[fi].type) {
        case FieldType::Character: {
          const auto width = static_cast<std::size_t>(fields[fi].width);
          const std::string_view now = StoredText(v.text, width);
          keyChanged |= table_.text(row, f) != now;
          if (fi < loaded.size()) keyChanged |= StoredText(loaded[fi].text, width) != now;
          break;
        }
        case FieldType::Date: keyChanged |= table_.day(row, f) != v.day; break;
        default: keyChanged = true; break;
      }
    }
    if (keyChanged) movedIn_.push_back(i + 1);
  }
}

void IndexOrders::rowChanged(std::uint32_t row, const std::vector<FieldValue>&) {
  for (const std::size_t slot : movedIn_) moved(slot, row);
  movedIn_.clear();
  const auto& fields = table_.fields();
  for (std::size_t f = 0; f < sortKeys_.size(); ++f)
    if (sortKeys_[f] && fields[f].type == FieldType::Character) sortKeyMade_[f][row] = 0;
}

}  // namespace tarabuk
