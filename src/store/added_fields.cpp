#include "store/added_fields.h"

#include <algorithm>
#include <system_error>

#include <unistd.h>

#include "store/binary_io.h"
#include "store/dbf_format.h"
#include "store/file_swap.h"
#include "store/store_error.h"
#include "store/table.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

std::vector<FieldDef> missingIn(const DbfLayout& layout, const TableDef& def) {
  std::vector<FieldDef> missing;
  for (const auto& f : def.fields)
    if (f.addedLater && FieldNamed(layout.fields, f.name) < 0) missing.push_back(f);
  return missing;
}

}  // namespace

std::vector<FieldDef> MissingAddedFields(const fs::path& folder, std::string_view name, const TableDef& def) {
  const auto files = Table::FilesOf(folder, name);
  std::error_code ec;
  if (!fs::exists(files.dbf, ec)) return {};
  try {
    const File f(files.dbf.string(), File::Mode::Read);
    return missingIn(ReadDbfLayout(f), def);
  } catch (const StoreError&) {
    return {};  // the open says what is wrong with it
  }
}

bool AddMissingFields(const fs::path& folder, std::string_view name, const TableDef& def) {
  const std::string base = Table::BaseNameOf(name);
  const auto files = Table::FilesOf(folder, name);
  FinishInterruptedSwap(folder, base, files.dbf, files.dbt);
  std::error_code ec;
  if (!fs::exists(files.dbf, ec)) return false;
  // A folder that takes no new file keeps the table as it is; the open says
  // that it can only be read.
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) return false;
  File old(files.dbf.string(), File::Mode::ReadWhereWritable);
  if (!old.writable() || !old.tryLock(true)) return false;
  if (!old.isNamedBy(files.dbf.string())) return false;
  const DbfLayout from = ReadDbfLayout(old);
  const std::vector<FieldDef> missing = missingIn(from, def);
  if (missing.empty()) return false;
  // An index file as new as the table holds the keys of these records, which
  // the added fields do not change: it stays current.
  const auto mdxTime = fs::last_write_time(files.mdx, ec);
  const bool indexCurrent = !ec && mdxTime >= fs::last_write_time(files.dbf, ec) && !ec;

  DbfLayout to = from;
  for (const auto& f : missing) {
    to.fields.push_back(f);
    to.offsets.push_back(to.recordLength);
    to.recordLength = static_cast<std::uint16_t>(to.recordLength + f.width);
  }
  to.headerLength = static_cast<std::uint16_t>(from.headerLength + 32 * missing.size());
  // What dBASE tools keep in the header beyond its counts (this program's
  // count of edits among them) stays as it was.
  std::vector<unsigned char> preamble = EncodeDbfPreamble(to, IndexedFieldNames(def.indexes));
  unsigned char head[32];
  old.readExact(0, head, sizeof head);
  std::copy(head + 12, head + 28, preamble.begin() + 12);

  const fs::path tmp = SwapTempOf(files.dbf);
  try {
    File out(tmp.string(), File::Mode::Create);
    std::uint64_t at = 0;
    out.writeAt(at, preamble.data(), preamble.size());
    at += preamble.size();
    // Each record is the old one with blanks behind it, read and written
    // a megabyte at a time.
    const std::uint32_t perChunk = std::max<std::uint32_t>(1, (1u << 20) / from.recordLength);
    std::vector<unsigned char> in(static_cast<std::size_t>(perChunk) * from.recordLength);
    std::vector<unsigned char> buf;
    for (std::uint32_t first = 0; first < from.recordCount; first += perChunk) {
      const std::uint32_t count = std::min(perChunk, from.recordCount - first);
      old.readExact(from.recordOffset(first), in.data(), static_cast<std::size_t>(count) * from.recordLength);
      buf.assign(static_cast<std::size_t>(count) * to.recordLength, ' ');
      for (std::uint32_t i = 0; i < count; ++i)
        std::copy_n(in.data() + static_cast<std::size_t>(i) * from.recordLength, from.recordLength,
                    buf.data() + static_cast<std::size_t>(i) * to.recordLength);
      out.writeAt(at, buf.data(), buf.size());
      at += buf.size();
    }
    const unsigned char eof = 0x1A;
    out.writeAt(at, &eof, 1);
    out.sync();
  } catch (...) {
    fs::remove(tmp, ec);
    throw;
  }
  CommitSwap(folder, base);
  CompleteSwap(folder, base, files.dbf, files.dbt);
  old.close();
  if (indexCurrent) MarkModified(files.mdx.string());
  return true;
}

}  // namespace tarabuk
