// The table's files: made, opened with their locks (putting right what a
// kill left), checked against the fields the program reads, packed and
// swapped in whole, and the production index file adopted and written.
#include "store/table.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_path.h"
#include "store/file_swap.h"
#include "store/header_lock.h"
#include "store/mdx_file.h"
#include "store/production_index.h"
#include "store/store_error.h"
#include "util/atomic_file.h"
#include "util/cp1250.h"
#include "util/fault_point.h"
#include "util/system_error_text.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

std::string baseNameOf(std::string_view name) { return Table::BaseNameOf(name); }

}  // namespace

std::string Table::BaseNameOf(std::string_view name) {
  std::string base(NativePath(name).filename().string());
  const auto dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return base;
}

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
  FaultPoint();
  for (const auto& p : {old.dbf, old.dbt, old.mdx}) fs::remove(p, ec);
  const fs::path dbf = folder / (base + ".dbf");
  const fs::path dbt = folder / (base + ".dbt");
  const auto indexed = IndexedFieldNames(def.indexes);
  DbfLayout layout = NewDbfLayout(def.fields, !def.indexes.empty(), indexed);
  if (layout.hasMemo()) MemoFile::Create(dbt.string(), base, false);
  {
    // The table file appears whole or not at all: one cut short after its
    // creation would be no table, and no open would make it anew.
    const fs::path tmp = folder / (base + ".dbf.tmp");
    {
      File f(tmp.string(), File::Mode::Create);
      auto bytes = EncodeDbfPreamble(layout, indexed);
      bytes.push_back(0x1A);
      f.writeAt(0, bytes.data(), bytes.size());
      f.sync();
    }
    FaultPoint();
    fs::rename(tmp, dbf, ec);
    if (ec) {
      const std::string why = SystemErrorText(ec);
      fs::remove(tmp, ec);
      throw StoreError(W("Tabuľka ") + PathText(dbf.string()) + W(" sa nedá vytvoriť (") + why + ").");
    }
  }
  if (!def.indexes.empty()) {
    Table opened(folder, name, def, true);
    opened.writeIndexFile();
  }
  SyncFolder(folder.string());
}

Table::Table(const fs::path& folder, std::string_view name, const TableDef& def, bool exclusive, double sharedWait)
    : folder_(folder), name_(baseNameOf(name)), indexes_(def.indexes), exclusive_(exclusive) {
  for (int attempt = 1;; ++attempt) {
    finishInterruptedPack();
    files_ = FilesOf(folder_, name_);
    if (!fs::exists(files_.dbf))
      throw StoreError(W("Tabuľka ") + PathText(files_.dbf.string()) + W(" neexistuje."));
    dbf_ = File(files_.dbf.string(), File::Mode::ReadWhereWritable);
    // A folder that takes no new files cannot take the index file either,
    // which is replaced whole: such a table is one for reading too.
    readOnly_ = !dbf_.writable() || ::access(folder_.empty() ? "." : folder_.c_str(), W_OK) != 0;
    // Sole use is for packing, which a table that cannot be written never is.
    if (readOnly_ && exclusive_)
      throw Locked(W("Tabuľka ") + PathText(files_.dbf.string()) + W(" sa dá len čítať."));
    // Sole use is asked for only where doing without it is fine.
    if (!(exclusive_ ? dbf_.tryLock(true) : dbf_.lockWaiting(false, sharedWait)))
      throw Locked(W("Tabuľku ") + PathText(files_.dbf.string()) + W(" používa iný program."));
    // A program that had the table alone (a pack, added fields) may have
    // put a new file in its place while this one waited for the lock, or
    // died after its new files counted and before they took the old ones'
    // place: the lock and every write would then go to a file nobody reads.
    // The next round takes the new file.
    if ((dbf_.isNamedBy(files_.dbf.string()) && !SwapCommitted(folder_, name_)) || attempt == 5) break;
    dbf_.close();
  }
  bool droppedRecords = false;
  if (readOnly_)
    layout_ = ReadDbfLayout(dbf_);
  else
    droppedRecords = dropUncountedRecords();
  checkFields(def.fields);
  if (layout_.hasMemo()) {
    if (!fs::exists(files_.dbt))
      throw StoreError(W("Chýba súbor textov ") + PathText(files_.dbt.string()) + W(" tabuľky ") +
                       PathText(files_.dbf.string()) + ".");
    dbt_ = MemoFile(files_.dbt.string(), layout_.dbase3Memo(), !readOnly_);
    if (!readOnly_ && !dbt_.writable()) {
      readOnly_ = true;
      if (exclusive_) throw Locked(W("Tabuľka ") + PathText(files_.dbf.string()) + W(" sa dá len čítať."));
    }
    // The texts of the records that went are no one's.
    if (droppedRecords && !readOnly_) dbt_.markMaybeUnused();
  }
  if (readOnly_)
    notice(W("Tabuľka ") + PathText(files_.dbf.string()) +
           W(" sa dá len čítať (jej súbory, priečinok alebo médium nedovoľujú zápis): príspevky možno prezerať "
             "a hľadať, ale nič sa do nej neuloží."));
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
  for (const auto& t : def.openTests) {
    const int f = fieldIndex(t.field);
    if (f >= 0 && layout_.fields[static_cast<std::size_t>(f)].type == FieldType::Character)
      openTests_.push_back({f, t.upper, t.prefix});
  }
  // An index file whose stamp shows the table file as it is now holds the
  // keys it held when they were last checked; any other has its keys
  // checked against the records as they are read.
  std::optional<MdxStamp> stamp;
  if (!indexes_.empty()) stamp = tableStamp();
  const bool stamped = stamp && readMdxStamp(files_.mdx) == stamp;
  std::optional<IndexKeySums> keySums;
  if (!indexes_.empty() && !stamped) keySums.emplace(layout_.fields, layout_.offsets, indexFields_);
  load(keySums ? &*keySums : nullptr);
  // A stale index file is rebuilt in memory, as every index is; it goes to
  // disk with the next change, or when the table closes. A table of another
  // tool that has no index file and claims none gets one with its first
  // change only.
  indexFileCurrent_ = indexes_.empty() || adoptIndexFile(keySums ? &keySums->sums() : nullptr);
  if (indexFileCurrent_ && keySums && stamp) stampIndexFile(*stamp);
  if (!indexFileCurrent_ && !readOnly_) {
    std::error_code ec;
    staleIndexFile_ = layout_.productionIndex || fs::exists(files_.mdx, ec);
  }
}

bool Table::share() {
  if (!exclusive_) return true;
  if (!dbf_.tryLock(false)) return false;
  exclusive_ = false;
  return true;
}

void Table::refuseIfReadOnly() const {
  if (readOnly_)
    throw StoreError(W("Do tabuľky ") + PathText(files_.dbf.string()) +
                     W(" sa nedá zapisovať: dá sa len čítať, nič sa neuloží."));
}

Table::~Table() {
  // Writes kept and never written did not happen: the index file must not
  // count them.
  if (dbf_.keepsWrites()) {
    try {
      dropKeptWrites();
    } catch (...) {
      dirty_ = false;
    }
  }
  try {
    if (dirty_) writeIndexFile();
    flush();
  } catch (...) {
    // A destructor cannot report; close() paths report before this.
  }
}

void Table::checkFields(const std::vector<FieldDef>& expected) const {
  // Every column is read by its type: a field of another type or width
  // would be read as something it is not.
  auto damaged = [&](const std::string& why) {
    throw StoreError(W("Tabuľka ") + PathText(files_.dbf.string()) + W(" je poškodená: ") + why + ".");
  };
  auto isNumber = [](FieldType t) { return t == FieldType::Float || t == FieldType::Numeric; };
  for (const auto& want : expected) {
    const int i = fieldIndex(want.name);
    if (i < 0 && want.addedLater) continue;  // added at the next open for sole use
    if (i < 0) damaged(W("chýba pole ") + want.name);
    const FieldDef& have = layout_.fields[static_cast<std::size_t>(i)];
    if (have.type != want.type && !(isNumber(have.type) && isNumber(want.type)))
      damaged(W("pole ") + want.name + W(" má typ ") + static_cast<char>(have.type) + W(" namiesto ") +
              static_cast<char>(want.type));
    // Other dBASE tools write the record number narrower; any width that
    // holds every record number will do.
    const bool widthFits = isNumber(want.type) ? have.width >= std::min(want.width, 10) : have.width == want.width;
    if (!widthFits)
      damaged(W("pole ") + want.name + W(" má šírku ") + std::to_string(have.width) + W(" namiesto ") +
              std::to_string(want.width));
  }
}

bool Table::dropUncountedRecords() {
  const HeaderLock lock(dbf_, writesHeld_);
  // Nobody writes it while the lock is ours. Only a file is removed: a
  // folder of that name is no leftover of ours.
  ::unlink(mdxTempPath(files_.mdx).c_str());
  layout_ = ReadDbfLayout(dbf_);
  const std::uint64_t end = layout_.recordOffset(layout_.recordCount);
  const unsigned char eof = 0x1A;
  if (dbf_.size() < end + 1) return false;
  if (dbf_.size() == end + 1) {
    // One byte past the count is the end mark, unless a cut write left the
    // first byte of an uncounted record there (a page ended right behind
    // the last counted one): other tools read that as one more record.
    unsigned char last = eof;
    dbf_.readExact(end, &last, 1);
    if (last == eof) return false;
  }
  dbf_.truncate(end);
  dbf_.writeAt(end, &eof, 1);
  return true;
}

void Table::flush() {
  if (dbf_.isOpen()) dbf_.sync();
  if (dbt_.isOpen()) dbt_.sync();
  if (dbf_.isOpen()) textIndex_.commit();
}

void Table::writeChangedIndexFile() {
  if (dirty_) {
    writeIndexFile();
    return;
  }
  if (!staleIndexFile_ || readOnly_) return;
  try {
    writeIndexFile();
  } catch (const StoreError&) {
    staleIndexFile_ = false;  // tried once per open
  }
}

void Table::writeIndexFile() {
  if (indexes_.empty()) return;
  refuseIfReadOnly();
  // The file covers every record, also those another program appended.
  const HeaderLock lock(dbf_, writesHeld_);
  if (!writesHeld_) reloadAppended();
  flush();
  std::vector<std::vector<std::uint32_t>> orders;
  for (std::size_t i = 0; i < indexes_.size(); ++i) orders.push_back(order(static_cast<int>(i)));
  WriteProductionIndex(*this, files_.mdx, name_, orders);
  indexFileCurrent_ = true;
  staleIndexFile_ = false;
  dirty_ = false;
}

bool Table::adoptIndexFile(const std::vector<std::uint64_t>* keySums) {
  std::error_code ec;
  if (!fs::exists(files_.mdx, ec)) return false;
  const auto mdxTime = fs::last_write_time(files_.mdx, ec);
  if (ec) return false;
  const auto dbfTime = fs::last_write_time(files_.dbf, ec);
  if (ec || mdxTime < dbfTime) return false;
  const auto live = static_cast<std::uint32_t>(std::count(deleted_.begin(), deleted_.end(), 0));
  auto orders = ReadProductionIndexOrders(*this, files_.mdx, name_, live, keySums);
  if (!orders) return false;
  return orders_.adopt(std::move(*orders));
}

MdxStamp Table::tableStamp() const {
  struct stat st {};
  MdxStamp stamp;
  if (::fstat(dbf_.fd(), &st) != 0) return stamp;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modifiedNs = TimeNs(st.st_mtim);
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.records = layout_.recordCount;
  stamp.edits = dbf_.currentU32(kDbfEditCountOffset);
  return stamp;
}

void Table::stampIndexFile(const MdxStamp& checked) {
  if (readOnly_) return;
  // A write that lands in the same tick of the file system's clock as the
  // state the keys were checked against would leave the table file's time
  // as it was: only a file that has been quiet for a while is stamped, so
  // that every later write shows in its time. Programs of ours also raise
  // the count of edits or the count of records.
  constexpr std::uint64_t kQuietNs = 2'000'000'000ull;
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  if (now < 0 || static_cast<std::uint64_t>(now) < checked.modifiedNs + kQuietNs) return;
  const HeaderLock lock(dbf_, writesHeld_);
  if (tableStamp() == checked) writeMdxStamp(files_.mdx, checked);
}

void Table::finishInterruptedPack() {
  const Files files = FilesOf(folder_, name_);
  FinishInterruptedSwap(folder_, name_, files.dbf, files.dbt);
}

void Table::pack() {
  refuseIfReadOnly();
  const std::uint32_t n = rowCount();
  std::vector<int> memoFields;
  for (std::size_t f = 0; f < layout_.fields.size(); ++f)
    if (layout_.fields[f].type == FieldType::Memo) memoFields.push_back(static_cast<int>(f));
  std::vector<std::uint32_t> blocks;
  std::uint32_t live = 0;
  for (std::uint32_t r = 0; r < n; ++r) {
    if (deleted_[r]) continue;
    ++live;
    for (const int f : memoFields)
      if (columns_[f].memo[r] != 0) blocks.push_back(columns_[f].memo[r]);
  }
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  // A file whose stamp tells its unused blocks needs no walk through every
  // text: only what a crash leaves, texts whose records never came, could
  // lie unused besides, and that lies after the last text. Those are cut
  // off; texts left between the others are copied out of a large file only
  // once they take a third of it, as a rewrite costs writing every text
  // anew (the first start after a sorting run that grew every discussion).
  MemoFile::UnusedBlocks unused;
  std::uint64_t between = 0;
  if (dbt_.isOpen()) {
    const auto stamp = dbt_.unusedStamp();
    const bool counted = stamp == MemoFile::Unused::None || stamp == MemoFile::Unused::Counted;
    unused = dbt_.unusedBlocks(blocks, counted);
    between = unused.between + (stamp == MemoFile::Unused::Counted ? dbt_.countedUnused() : 0);
  }
  constexpr std::uint32_t kSmallMemoBlocks = (16u << 20) / MemoFile::kBlockSize;
  const bool rewriteMemo =
      unused.damaged || (between > 0 && (unused.liveEnd <= kSmallMemoBlocks || between * 3 >= unused.liveEnd));
  if (live == n && !rewriteMemo) {
    mendLostMemos();
    if (dbt_.isOpen() && exclusive_) {
      if (unused.after > 0) dbt_.cutAt(unused.liveEnd);
      if (between == 0)
        dbt_.stampNoneUnused();
      else
        dbt_.stampCounted(static_cast<std::uint32_t>(std::min<std::uint64_t>(between, UINT32_MAX)));
    }
    return;
  }
  const fs::path newDbf = SwapTempOf(files_.dbf), newDbt = SwapTempOf(files_.dbt);
  // Per memo field, where each row's text went.
  std::vector<std::vector<std::uint32_t>> newBlocks(memoFields.size(), std::vector<std::uint32_t>(n, 0));
  // The new files are written beside the old ones; one that fails (a full
  // disk) leaves the old ones as they were and takes its half-written files
  // with it.
  try {
    {
      DbfLayout layout = layout_;
      layout.recordCount = live;
      std::optional<MemoFileWriter> memo;
      if (dbt_.isOpen()) memo.emplace(newDbt.string(), name_, layout_.dbase3Memo());
      File out(newDbf.string(), File::Mode::Create);
      std::vector<unsigned char> buf = EncodeDbfPreamble(layout, IndexedFieldNames(indexes_));
      std::uint64_t bufAt = 0;
      for (std::uint32_t r = 0; r < n; ++r) {
        if (deleted_[r]) continue;
        auto values = loadRow(r);
        for (std::size_t i = 0; i < memoFields.size(); ++i) {
          const int f = memoFields[i];
          const std::uint32_t b = columns_[f].memo[r];
          std::string damage;
          values[f].memoBlock = newBlocks[i][r] = memo->copy(dbt_, b, memoEnd(b), damage);
          if (!damage.empty()) reportMemoDamage(r, b, damage);
        }
        const std::size_t at = buf.size();
        buf.resize(at + layout_.recordLength, ' ');
        for (std::size_t f = 0; f < values.size(); ++f)
          EncodeField(layout_.fields[f], values[f], buf.data() + at + layout_.offsets[f]);
        if (buf.size() >= (1u << 20)) {
          out.writeAt(bufAt, buf.data(), buf.size());
          bufAt += buf.size();
          buf.clear();
        }
      }
      buf.push_back(0x1A);
      out.writeAt(bufAt, buf.data(), buf.size());
      out.sync();
      if (memo) memo->finish();
    }
  } catch (...) {
    std::error_code ec;
    fs::remove(newDbf, ec);
    fs::remove(newDbt, ec);
    throw;
  }
  CommitSwap(folder_, name_);
  CompleteSwap(folder_, name_, files_.dbf, files_.dbt);
  dbt_.close();
  dbf_.close();
  dbf_ = File(files_.dbf.string(), File::Mode::ReadWrite);
  // The lock went with the old file.
  if (writesHeld_) dbf_.lockHeader();
  dbf_.tryLock(exclusive_);
  layout_ = ReadDbfLayout(dbf_);
  editsSeen_ = dbf_.currentU32(kDbfEditCountOffset);
  if (layout_.hasMemo()) dbt_ = MemoFile(files_.dbt.string(), layout_.dbase3Memo(), true);
  if (live != n) {
    load();
    writeIndexFile();
    return;
  }
  // Only the texts moved: every record keeps its number and its fields, so
  // what is in memory stays, and so does an index file that was current.
  for (std::size_t i = 0; i < memoFields.size(); ++i) columns_[memoFields[i]].memo = std::move(newBlocks[i]);
  // The texts' new places: where each ends, and no text lost any more. The
  // records held came from the file that was replaced.
  records_.clear();
  lostMemos_.clear();
  findLostMemos();
  if (!indexFileCurrent_ || !MarkModified(files_.mdx.string())) writeIndexFile();
}

}  // namespace tarabuk
