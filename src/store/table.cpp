#include "store/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "store/collation.h"
#include "store/production_index.h"
#include "store/store_error.h"
#include "util/cp1250.h"
#include "util/file_path.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

std::string baseNameOf(std::string_view name) {
  std::string base(NativePath(name).filename().string());
  const auto dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

std::vector<std::string> indexedFieldNames(const std::vector<IndexDef>& indexes) {
  std::vector<std::string> names;
  for (const auto& ix : indexes) names.push_back(ix.fields.front());
  return names;
}

fs::path packMarker(const fs::path& folder, const std::string& base) {
  return folder / (base + ".pack");
}

fs::path tempOf(const fs::path& p) { return fs::path(p.string() + ".tmp"); }

}  // namespace

Table::Files Table::FilesOf(const fs::path& folder, std::string_view name) {
  const std::string base = baseNameOf(name);
  Files f;
  f.dbf = ResolveFile(folder, base + ".dbf");
  f.dbt = ResolveFile(folder, base + ".dbt");
  f.mdx = ResolveFile(folder, base + ".mdx");
  return f;
}

void Table::Create(const fs::path& folder, std::string_view name, const TableDef& def) {
  const std::string base = baseNameOf(name);
  // New tables get the lower-case names; existing spellings are replaced.
  const Files old = FilesOf(folder, name);
  std::error_code ec;
  for (const auto& p : {old.dbf, old.dbt, old.mdx}) fs::remove(p, ec);
  const fs::path dbf = folder / (base + ".dbf");
  const fs::path dbt = folder / (base + ".dbt");
  const auto indexed = indexedFieldNames(def.indexes);
  DbfLayout layout = NewDbfLayout(def.fields, !def.indexes.empty(), indexed);
  if (layout.hasMemo()) MemoFile::Create(dbt.string(), base, false);
  {
    File f(dbf.string(), File::Mode::Create);
    auto bytes = EncodeDbfPreamble(layout, indexed);
    bytes.push_back(0x1A);
    f.writeAt(0, bytes.data(), bytes.size());
    f.sync();
  }
  // Opening the new table writes its production index, which is missing.
  if (!def.indexes.empty()) {
    const Table opened(folder, name, def.indexes, true);
  }
  SyncFolder(folder.string());
}

Table::Table(const fs::path& folder, std::string_view name, std::vector<IndexDef> indexes,
             bool exclusive)
    : folder_(folder), name_(baseNameOf(name)), indexes_(std::move(indexes)), exclusive_(exclusive) {
  finishInterruptedPack();
  files_ = FilesOf(folder_, name_);
  if (!fs::exists(files_.dbf))
    throw StoreError(W("Tabuľka ") + PathText(files_.dbf.string()) + W(" neexistuje."));
  dbf_ = File(files_.dbf.string(), File::Mode::ReadWrite);
  if (!dbf_.tryLock(exclusive_))
    throw Locked(W("Tabuľku ") + PathText(files_.dbf.string()) + W(" používa iný program."));
  layout_ = ReadDbfLayout(dbf_);
  if (layout_.hasMemo()) {
    if (!fs::exists(files_.dbt))
      throw StoreError(W("Chýba súbor textov ") + PathText(files_.dbt.string()) + W(" tabuľky ") +
                       PathText(files_.dbf.string()) + ".");
    dbt_ = MemoFile(files_.dbt.string(), layout_.dbase3Memo(), true);
  }
  for (const auto& ix : indexes_) {
    std::vector<int> f;
    for (const auto& n : ix.fields) {
      const int i = fieldIndex(n);
      if (i < 0)
        throw StoreError(W("Tabuľka ") + PathText(files_.dbf.string()) + W(" nemá pole ") + n +
                         W(" indexu ") + ix.name + ".");
      f.push_back(i);
    }
    indexFields_.push_back(std::move(f));
  }
  load();
  indexFileCurrent_ = indexes_.empty() || checkIndexFile();
  if (!indexFileCurrent_) writeIndexFile();
}

Table::~Table() {
  try {
    if (dirty_) writeIndexFile();
    flush();
  } catch (...) {
    // A destructor cannot report; close() paths report before this.
  }
}

int Table::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < layout_.fields.size(); ++i)
    if (sameName(layout_.fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

int Table::indexNumber(std::string_view name) const {
  for (std::size_t i = 0; i < indexes_.size(); ++i)
    if (sameName(indexes_[i].name, name)) return static_cast<int>(i);
  return -1;
}

void Table::load() {
  const std::uint32_t n = layout_.recordCount;
  const std::size_t nf = layout_.fields.size();
  columns_.assign(nf, {});
  for (std::size_t f = 0; f < nf; ++f) {
    auto& c = columns_[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character: c.text.resize(n); break;
      case FieldType::Date: c.day.resize(n); break;
      case FieldType::Logical: c.logical.resize(n); break;
      case FieldType::Float:
      case FieldType::Numeric: c.number.resize(n); break;
      case FieldType::Memo: c.memo.resize(n); break;
    }
  }
  deleted_.assign(n, 0);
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
        DecodeField(def, rec + layout_.offsets[f], v);
        auto& c = columns_[f];
        switch (def.type) {
          case FieldType::Character: c.text[row] = std::move(v.text); break;
          case FieldType::Date: c.day[row] = v.day; break;
          case FieldType::Logical: c.logical[row] = v.logical; break;
          case FieldType::Float:
          case FieldType::Numeric: c.number[row] = v.number ? *v.number : NAN; break;
          case FieldType::Memo:
            if (v.memoBlock >= memoLimit && v.memoBlock != 0)
              throw StoreError(W("Súbor ") + PathText(files_.dbt.string()) + W(" je poškodený: záznam ") +
                               std::to_string(row + 1) + W(" odkazuje na text za koncom súboru."));
            c.memo[row] = v.memoBlock;
            break;
        }
      }
    }
  }
  hashes_.assign(nf, std::nullopt);
  sortKeys_.assign(nf, std::nullopt);
  orders_.assign(indexes_.size() + 1, std::nullopt);
}

std::optional<double> Table::number(std::uint32_t row, int field) const {
  const double v = columns_[field].number[row];
  if (std::isnan(v)) return std::nullopt;
  return v;
}

std::string Table::memoText(std::uint32_t block) const {
  return dbt_.isOpen() ? dbt_.read(block) : std::string();
}

std::vector<FieldValue> Table::loadRow(std::uint32_t row) const {
  std::vector<FieldValue> values(layout_.fields.size());
  for (std::size_t f = 0; f < values.size(); ++f) {
    const auto& c = columns_[f];
    auto& v = values[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character: v.text = c.text[row]; break;
      case FieldType::Date: v.day = c.day[row]; break;
      case FieldType::Logical: v.logical = c.logical[row]; break;
      case FieldType::Float:
      case FieldType::Numeric:
        if (!std::isnan(c.number[row])) v.number = c.number[row];
        break;
      case FieldType::Memo: v.memoBlock = c.memo[row]; break;
    }
  }
  return values;
}

std::string Table::TextKey(std::string_view text) { return UpperCaseCE(TrimRight(text)); }
std::string Table::DayKey(std::int32_t day) { return std::to_string(day); }
std::string Table::NumberKey(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", value);
  return buf;
}

std::string Table::keyOf(std::uint32_t row, int field) const {
  const auto& c = columns_[field];
  switch (layout_.fields[field].type) {
    case FieldType::Character: return TextKey(c.text[row]);
    case FieldType::Date: return DayKey(c.day[row]);
    case FieldType::Float:
    case FieldType::Numeric: return std::isnan(c.number[row]) ? std::string() : NumberKey(c.number[row]);
    case FieldType::Logical: return std::to_string(c.logical[row]);
    case FieldType::Memo: return {};
  }
  return {};
}

const std::vector<std::uint32_t>& Table::rowsWithKey(int field, const std::string& key) {
  auto& h = hashes_[field];
  if (!h) {
    h.emplace();
    h->reserve(rowCount() + 16);
    for (std::uint32_t r = 0; r < rowCount(); ++r)
      if (!deleted_[r]) (*h)[keyOf(r, field)].push_back(r);
  }
  static const std::vector<std::uint32_t> none;
  const auto it = h->find(key);
  return it == h->end() ? none : it->second;
}

const std::string& Table::sortKey(std::uint32_t row, int field) {
  auto& keys = sortKeys_[field];
  if (!keys) {
    keys.emplace(rowCount());
    for (std::uint32_t r = 0; r < rowCount(); ++r) (*keys)[r] = SlovakSortKey(columns_[field].text[r]);
  }
  return (*keys)[row];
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
        const double na = columns_[f].number[a], nb = columns_[f].number[b];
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
  auto& o = orders_[static_cast<std::size_t>(index + 1)];
  if (!o) {
    o.emplace();
    o->reserve(rowCount());
    for (std::uint32_t r = 0; r < rowCount(); ++r)
      if (!deleted_[r]) o->push_back(r);
    if (index >= 0) {
      for (const int f : indexFields_[static_cast<std::size_t>(index)])
        if (layout_.fields[f].type == FieldType::Character) sortKey(0, f);
      std::sort(o->begin(), o->end(),
                [&](std::uint32_t a, std::uint32_t b) { return indexLess(index, a, b); });
    }
  }
  return *o;
}

void Table::forgetOrders() {
  for (std::size_t i = 1; i < orders_.size(); ++i) orders_[i].reset();
}

void Table::setRow(std::uint32_t row, const std::vector<FieldValue>& values) {
  for (std::size_t f = 0; f < values.size(); ++f) {
    auto& c = columns_[f];
    const auto& v = values[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character:
        c.text[row] = v.text;
        if (sortKeys_[f]) (*sortKeys_[f])[row] = SlovakSortKey(v.text);
        break;
      case FieldType::Date: c.day[row] = v.day; break;
      case FieldType::Logical: c.logical[row] = v.logical; break;
      case FieldType::Float:
      case FieldType::Numeric: c.number[row] = v.number ? *v.number : NAN; break;
      case FieldType::Memo: c.memo[row] = v.memoBlock; break;
    }
  }
}

void Table::writeRecord(std::uint32_t row, std::vector<FieldValue>& values) {
  // Texts first: a record must never point at a text that is not there yet.
  for (std::size_t f = 0; f < values.size(); ++f) {
    auto& v = values[f];
    if (layout_.fields[f].type == FieldType::Memo && v.memoChanged) {
      v.memoBlock = dbt_.append(v.text);
      v.memoChanged = false;
    }
  }
  std::vector<unsigned char> rec(layout_.recordLength, ' ');
  for (std::size_t f = 0; f < values.size(); ++f)
    EncodeField(layout_.fields[f], values[f], rec.data() + layout_.offsets[f]);
  dbf_.writeAt(layout_.recordOffset(row), rec.data(), rec.size());
  dirty_ = true;
  indexFileCurrent_ = false;
}

std::uint32_t Table::appendRow(std::vector<FieldValue>& values) {
  const std::uint32_t row = rowCount();
  writeRecord(row, values);
  const unsigned char eof = 0x1A;
  dbf_.writeAt(layout_.recordOffset(row + 1), &eof, 1);
  // The count last: until it is written the new record does not exist.
  layout_.recordCount = row + 1;
  const auto header = EncodeDbfHeader(layout_);
  dbf_.writeAt(0, header.data(), header.size());

  deleted_.push_back(0);
  for (std::size_t f = 0; f < columns_.size(); ++f) {
    auto& c = columns_[f];
    switch (layout_.fields[f].type) {
      case FieldType::Character:
        c.text.emplace_back();
        if (sortKeys_[f]) sortKeys_[f]->emplace_back();
        break;
      case FieldType::Date: c.day.push_back(0); break;
      case FieldType::Logical: c.logical.push_back(-1); break;
      case FieldType::Float:
      case FieldType::Numeric: c.number.push_back(NAN); break;
      case FieldType::Memo: c.memo.push_back(0); break;
    }
  }
  setRow(row, values);
  for (std::size_t f = 0; f < hashes_.size(); ++f)
    if (hashes_[f]) (*hashes_[f])[keyOf(row, static_cast<int>(f))].push_back(row);
  if (orders_[0]) orders_[0]->push_back(row);
  forgetOrders();
  return row;
}

void Table::updateRow(std::uint32_t row, std::vector<FieldValue>& values) {
  std::vector<std::string> oldKeys(hashes_.size());
  for (std::size_t f = 0; f < hashes_.size(); ++f)
    if (hashes_[f]) oldKeys[f] = keyOf(row, static_cast<int>(f));
  writeRecord(row, values);
  bool orderChanged = false;
  for (const auto& fields : indexFields_)
    for (const int f : fields) {
      const auto& v = values[static_cast<std::size_t>(f)];
      const auto& c = columns_[static_cast<std::size_t>(f)];
      switch (layout_.fields[f].type) {
        case FieldType::Character: orderChanged |= c.text[row] != v.text; break;
        case FieldType::Date: orderChanged |= c.day[row] != v.day; break;
        default: orderChanged = true; break;
      }
    }
  setRow(row, values);
  for (std::size_t f = 0; f < hashes_.size(); ++f) {
    if (!hashes_[f]) continue;
    const std::string newKey = keyOf(row, static_cast<int>(f));
    if (newKey == oldKeys[f]) continue;
    auto& list = (*hashes_[f])[oldKeys[f]];
    const auto it = std::find(list.begin(), list.end(), row);
    if (it != list.end()) {
      *it = list.back();
      list.pop_back();
    }
    (*hashes_[f])[newKey].push_back(row);
  }
  if (orderChanged) forgetOrders();
}

void Table::flush() {
  if (dbf_.isOpen()) dbf_.sync();
  if (dbt_.isOpen()) dbt_.sync();
}

void Table::writeIndexFile() {
  if (indexes_.empty()) return;
  flush();
  std::vector<std::vector<std::uint32_t>> orders;
  for (std::size_t i = 0; i < indexes_.size(); ++i) orders.push_back(order(static_cast<int>(i)));
  WriteProductionIndex(*this, files_.mdx, name_, orders);
  indexFileCurrent_ = true;
  dirty_ = false;
}

bool Table::checkIndexFile() const {
  std::error_code ec;
  if (!fs::exists(files_.mdx, ec)) return false;
  const auto mdxTime = fs::last_write_time(files_.mdx, ec);
  if (ec) return false;
  const auto dbfTime = fs::last_write_time(files_.dbf, ec);
  if (ec || mdxTime < dbfTime) return false;
  const auto live = static_cast<std::uint32_t>(std::count(deleted_.begin(), deleted_.end(), 0));
  return ProductionIndexMatches(files_.mdx, indexes_, live);
}

void Table::finishInterruptedPack() {
  // A pack writes both new files beside the old ones, leaves a marker, and
  // only then renames them over: with the marker both renames are due, without
  // it the new files are unfinished and go.
  const fs::path marker = packMarker(folder_, name_);
  std::error_code ec;
  const fs::path dbf = FilesOf(folder_, name_).dbf, dbt = FilesOf(folder_, name_).dbt;
  const bool commit = fs::exists(marker, ec);
  for (const auto& p : {dbt, dbf}) {
    const fs::path tmp = tempOf(p);
    if (!fs::exists(tmp, ec)) continue;
    if (commit)
      fs::rename(tmp, p, ec);
    else
      fs::remove(tmp, ec);
  }
  if (commit) {
    SyncFolder(folder_.string());
    fs::remove(marker, ec);
  }
}

void Table::pack() {
  const std::uint32_t n = rowCount();
  std::uint32_t live = 0;
  std::uint64_t usedBlocks = 0;
  std::vector<int> memoFields;
  for (std::size_t f = 0; f < layout_.fields.size(); ++f)
    if (layout_.fields[f].type == FieldType::Memo) memoFields.push_back(static_cast<int>(f));
  for (std::uint32_t r = 0; r < n; ++r) {
    if (deleted_[r]) continue;
    ++live;
    for (const int f : memoFields) usedBlocks += dbt_.blocksOf(columns_[f].memo[r]);
  }
  const bool memoWaste = dbt_.isOpen() && usedBlocks + 1 < dbt_.nextFreeBlock();
  if (live == n && !memoWaste) {
    if (!indexFileCurrent_) writeIndexFile();
    return;
  }
  const fs::path newDbf = tempOf(files_.dbf), newDbt = tempOf(files_.dbt);
  {
    DbfLayout layout = layout_;
    layout.recordCount = live;
    std::optional<MemoFile> memo;
    if (dbt_.isOpen()) {
      MemoFile::Create(newDbt.string(), name_, layout_.dbase3Memo());
      memo.emplace(newDbt.string(), layout_.dbase3Memo(), true);
    }
    File out(newDbf.string(), File::Mode::Create);
    auto preamble = EncodeDbfPreamble(layout, indexedFieldNames(indexes_));
    out.writeAt(0, preamble.data(), preamble.size());
    std::vector<unsigned char> rec(layout_.recordLength);
    std::uint32_t written = 0;
    for (std::uint32_t r = 0; r < n; ++r) {
      if (deleted_[r]) continue;
      auto values = loadRow(r);
      for (const int f : memoFields) values[f].memoBlock = memo->append(dbt_.read(columns_[f].memo[r]));
      std::fill(rec.begin(), rec.end(), ' ');
      for (std::size_t f = 0; f < values.size(); ++f)
        EncodeField(layout_.fields[f], values[f], rec.data() + layout_.offsets[f]);
      out.writeAt(layout.recordOffset(written++), rec.data(), rec.size());
    }
    const unsigned char eof = 0x1A;
    out.writeAt(layout.recordOffset(written), &eof, 1);
    out.sync();
    if (memo) memo->sync();
  }
  {
    File marker(packMarker(folder_, name_).string(), File::Mode::Create);
    marker.sync();
  }
  SyncFolder(folder_.string());
  dbt_.close();
  dbf_.close();
  finishInterruptedPack();
  dbf_ = File(files_.dbf.string(), File::Mode::ReadWrite);
  dbf_.tryLock(exclusive_);
  layout_ = ReadDbfLayout(dbf_);
  if (layout_.hasMemo()) dbt_ = MemoFile(files_.dbt.string(), layout_.dbase3Memo(), true);
  load();
  writeIndexFile();
}

}  // namespace tarabuk
