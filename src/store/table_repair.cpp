#include "store/table_repair.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/file_swap.h"
#include "store/memo_file.h"
#include "store/post_tables.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/table_scan.h"
#include "util/atomic_file.h"
#include "util/cp1250.h"
#include "util/fault_point.h"
#include "util/system_error_text.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

// The table file locked for sole use; the lock goes with the object.
File lockAlone(const Table::Files& files) {
  File f(files.dbf.string(), File::Mode::Read);
  if (!f.tryLock(true) || !f.isNamedBy(files.dbf.string()))
    throw Table::Locked(W("Tabuľku ") + PathText(files.dbf) +
                        W(" používa iný program; opraviť ju možno, až keď ju zatvorí."));
  return f;
}

// The damaged file stays under a name of its own: a second name of the
// same file where the file system has them (the old bytes cost no copy, and
// the swap only takes the first name away), else a copy.
void keepCopy(const fs::path& file, const LocalDateTime& now, std::vector<fs::path>& copies) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  for (;;) {
    const fs::path copy = DamagedCopyName(file, now);
    FaultPoint();
    fs::create_hard_link(file, copy, ec);
    if (!ec) {
      copies.push_back(copy);
      return;
    }
    if (ec == std::errc::file_exists) continue;  // another repair took the name in between
    fs::copy_file(file, copy, fs::copy_options::none, ec);
    if (ec == std::errc::file_exists) continue;
    if (ec) {
      const std::string why = SystemErrorText(ec);
      fs::remove(copy, ec);
      throw StoreError(W("Kópia súboru ") + PathText(file) + W(" sa nedá uložiť (") + why + ").");
    }
    File(copy.string(), File::Mode::ReadWrite).sync();
    copies.push_back(copy);
    return;
  }
}

// The new table file and memo file in folder, from every record of the
// scan; returns how many records the table file holds.
std::uint32_t writeNewFiles(const TableScan& scan, const fs::path& folder) {
  const TableDef& def = scan.definition();
  const std::string& base = scan.baseName();
  const auto indexed = IndexedFieldNames(def.indexes);
  DbfLayout layout = scan.readable() ? scan.layout() : NewDbfLayout(def.fields, !def.indexes.empty(), indexed);
  layout.recordCount = scan.readable() ? scan.present() : 0;
  layout.productionIndex = !def.indexes.empty();
  std::unique_ptr<MemoFile> memo;
  if (layout.hasMemo()) {
    const std::string path = (folder / (base + ".dbt")).string();
    MemoFile::Create(path, base, layout.dbase3Memo());
    memo = std::make_unique<MemoFile>(path, layout.dbase3Memo(), true);
    // Nobody else sees the file: its header is written once, at the end.
    memo->holdPointer();
  }
  File dbf((folder / (base + ".dbf")).string(), File::Mode::Create);
  std::vector<unsigned char> buf = EncodeDbfPreamble(layout, indexed);
  std::uint64_t at = 0;
  std::uint32_t written = 0;
  scan.forEachRecord([&](const ScannedRecord& r) {
    // The record's bytes as they were, but for what was mended and the
    // texts' new blocks.
    const std::size_t start = buf.size();
    buf.insert(buf.end(), r.bytes.begin(), r.bytes.end());
    buf.resize(start + layout.recordLength, ' ');
    buf[start] = r.deleted ? '*' : ' ';
    FieldValue value;
    for (std::size_t f = 0; f < layout.fields.size(); ++f) {
      if (!r.mended[f]) continue;
      value = r.values[f];
      if (layout.fields[f].type == FieldType::Memo) value.memoBlock = memo ? memo->append(value.text) : 0;
      EncodeField(layout.fields[f], value, buf.data() + start + layout.offsets[f]);
    }
    ++written;
    if (buf.size() >= (1u << 20)) {
      dbf.writeAt(at, buf.data(), buf.size());
      at += buf.size();
      buf.clear();
    }
  });
  if (written != layout.recordCount) {
    // The file shrank while it was read: the count must say what is there.
    layout.recordCount = written;
    const auto header = EncodeDbfHeader(layout);
    if (at == 0)
      std::copy(header.begin(), header.end(), buf.begin());
    else
      dbf.writeAt(0, header.data(), header.size());
  }
  buf.push_back(0x1A);
  dbf.writeAt(at, buf.data(), buf.size());
  if (memo) {
    memo->releasePointer();
    memo->sync();
  }
  dbf.sync();
  return written;
}

void renameFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  FaultPoint();
  fs::rename(from, to, ec);
  if (ec)
    throw StoreError(W("Súbor ") + PathText(from) + W(" sa nedá premenovať na ") + PathText(to) + " (" +
                     SystemErrorText(ec) + ").");
}

// Writes the table anew beside its damaged files and puts it in their place.
void rewrite(const TableScan& scan, const fs::path& folder, const Clock& clock, TableRepair& out) {
  const std::string& base = scan.baseName();
  const Table::Files& files = scan.files();
  const bool withMemo = scan.readable() ? scan.layout().hasMemo() : true;
  const bool withIndex = !scan.definition().indexes.empty();
  const fs::path scratch = folder / (base + ".oprava");
  std::error_code ec;
  FaultPoint();
  fs::remove_all(scratch, ec);
  if (!fs::create_directory(scratch, ec))
    throw StoreError(W("Priečinok ") + PathText(scratch) + W(" sa nedá vytvoriť (") + SystemErrorText(ec) + ").");
  try {
    out.records = writeNewFiles(scan, scratch);
    // The engine builds the index from the new files, and so reads them
    // once before they count.
    if (withIndex) {
      Table table(scratch, base, scan.definition(), true);
      table.writeIndexFile();
    }
    // The new table file is locked before anyone else can see it, so that
    // no program takes it between its swap and its index file.
    File newTable((scratch / (base + ".dbf")).string(), File::Mode::Read);
    newTable.tryLock(true);
    const LocalDateTime now = clock.now();
    for (const auto& file : {files.dbf, files.dbt, files.mdx}) keepCopy(file, now, out.copies);
    SyncFolder(folder.string());
    renameFile(scratch / (base + ".dbf"), SwapTempOf(files.dbf));
    if (withMemo) renameFile(scratch / (base + ".dbt"), SwapTempOf(files.dbt));
    SyncFolder(folder.string());
    CommitSwap(folder, base);
    CompleteSwap(folder, base, files.dbf, files.dbt);
    // Behind the swap: a kill before this leaves the old index file, which
    // is older than the new table, and the engine builds its indexes anew.
    if (withIndex) renameFile(scratch / (base + ".mdx"), files.mdx);
    SyncFolder(folder.string());
  } catch (...) {
    fs::remove_all(scratch, ec);
    throw;
  }
  FaultPoint();
  fs::remove_all(scratch, ec);
  out.repaired = true;
}

}  // namespace

fs::path DamagedCopyName(const fs::path& file, const LocalDateTime& t) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  const std::string first = file.string() + ".poskodene-" + stamp;
  std::error_code ec;
  fs::path name = first;
  for (int k = 2; fs::exists(name, ec) || fs::is_symlink(name, ec); ++k) name = first + "-" + std::to_string(k);
  return name;
}

std::vector<TableRepair> RepairPostTables(const fs::path& folder, const Clock& clock) {
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
    throw StoreError(W("Do priečinka ") + PathText(folder) + W(" sa nedá zapisovať: tabuľky v ňom nemožno opraviť."));
  struct Post {
    const char* name;
    const TableDef& def;
  };
  const Post posts[] = {{kSortedTableName, SortedTableDef()}, {kUnsortedTableName, UnsortedTableDef()}};
  // Both alone before anything is written.
  std::vector<File> locks;
  for (const auto& p : posts) {
    const auto files = Table::FilesOf(folder, p.name);
    FinishInterruptedSwap(folder, Table::BaseNameOf(p.name), files.dbf, files.dbt);
    std::error_code ec;
    if (fs::exists(files.dbf, ec)) locks.push_back(lockAlone(files));
  }
  std::vector<std::unique_ptr<TableScan>> scans;
  std::vector<TableRepair> out;
  for (const auto& p : posts) {
    scans.push_back(std::make_unique<TableScan>(folder, p.name, p.def, kRecordNumberField));
    const TableCheck check = CheckScannedTable(*scans.back());
    TableRepair r;
    r.table = check.table;
    r.records = check.records;
    r.damage = check.damage;
    if (!r.damage.empty() && !check.repairable) {
      std::string why = r.damage.front().what;
      if (why.ends_with('.')) why.pop_back();
      throw StoreError(W("Tabuľku ") + PathText(scans.back()->files().dbf) + W(" nemožno opraviť: ") + why + ".");
    }
    out.push_back(std::move(r));
  }
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!out[i].damage.empty()) rewrite(*scans[i], folder, clock, out[i]);
  return out;
}

}  // namespace tarabuk
