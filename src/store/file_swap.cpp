#include "store/file_swap.h"

#include <system_error>

#include "store/binary_io.h"
#include "store/store_error.h"
#include "util/atomic_file.h"
#include "util/fault_point.h"

namespace fs = std::filesystem;

namespace tarabuk {
namespace {

fs::path markerOf(const fs::path& folder, const std::string& base) { return folder / (base + ".pack"); }

}  // namespace

fs::path SwapTempOf(const fs::path& file) { return fs::path(file.string() + ".tmp"); }

bool SwapCommitted(const fs::path& folder, const std::string& base) {
  std::error_code ec;
  return fs::exists(markerOf(folder, base), ec);
}

void CommitSwap(const fs::path& folder, const std::string& base) {
  {
    File marker(markerOf(folder, base).string(), File::Mode::Create);
    marker.sync();
  }
  SyncFolder(folder.string());
}

void FinishInterruptedSwap(const fs::path& folder, const std::string& base, const fs::path& dbf,
                           const fs::path& dbt) {
  std::error_code ec;
  const bool commit = fs::exists(markerOf(folder, base), ec);
  const bool leftovers = fs::exists(SwapTempOf(dbf), ec) || fs::exists(SwapTempOf(dbt), ec);
  if (!commit && !leftovers) return;
  // A program that holds the table alone is writing these files now; the
  // shared lock keeps any other from taking it alone until the renames are
  // done.
  File probe;
  if (fs::exists(dbf, ec)) {
    try {
      probe = File(dbf.string(), File::Mode::Read);
      if (!probe.tryLock(false)) return;
    } catch (const StoreError&) {
    }
  }
  CompleteSwap(folder, base, dbf, dbt);
}

void CompleteSwap(const fs::path& folder, const std::string& base, const fs::path& dbf, const fs::path& dbt) {
  std::error_code ec;
  const fs::path marker = markerOf(folder, base);
  const bool commit = fs::exists(marker, ec);
  for (const auto& p : {dbt, dbf}) {
    const fs::path tmp = SwapTempOf(p);
    if (!fs::exists(tmp, ec)) continue;
    FaultPoint();
    if (commit)
      fs::rename(tmp, p, ec);
    else
      fs::remove(tmp, ec);
  }
  if (commit) {
    SyncFolder(folder.string());
    FaultPoint();
    fs::remove(marker, ec);
  }
}

}  // namespace tarabuk
