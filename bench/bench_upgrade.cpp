// The adding of the unsorted table's two added fields (the text fingerprint
// and the Message-ID hash) to a table an earlier version wrote without them,
// beside one plain read of the table's three files: 1 000 000 posts with
// texts of about 2 KB, the six first fields only. Adding the fields writes
// the .dbf anew (every record with blanks behind it) and leaves the memo and
// index files as they are, so reading all three once is the yardstick. Also
// the whole start-up opening of such a table (the fields added, then the
// table read) beside the opening of a table that has them. Set
// TARABUK_BENCH_SCALE to a percentage to run on less data.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/added_fields.h"
#include "store/post_tables.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "store/write_hold.h"
#include "support/bench_files.h"
#include "support/bench_report.h"
#include "support/bench_tables.h"
#include "support/post_data.h"

namespace fs = std::filesystem;
using namespace tarabuk;
using namespace tarabuk::bench;

namespace {

// The unsorted table as earlier versions wrote it: the fields added later left out.
TableDef oldUnsortedDef() {
  TableDef def = UnsortedTableDef();
  std::erase_if(def.fields, [](const FieldDef& f) { return f.addedLater; });
  return def;
}

struct Sets {
  int posts = 0;
  fs::path folder;   // the old table, brought back before each run that changes it
  fs::path oldDbf;   // its .dbf as written, kept aside
  fs::path current;  // the same table with the fields added
  std::vector<fs::path> files;  // the old table's .dbf, .dbt and .mdx
  std::uint64_t bytes = 0;
};

// Writes the posts in bulk, the header lock held and the writes kept in
// memory between yields of the lock. The texts of a smaller data set come round again,
// each round some years later, so that the keys stay spread.
void writeOldTable(const fs::path& folder, int posts) {
  const int pool = std::min(posts, 50000);
  const BenchData data = MakeBenchData(pool / 2, pool - pool / 2, 0);
  TableCursor c(oldUnsortedDef());
  c.setFolder(folder);
  c.setTableName(kUnsortedTableName);
  c.createTable();
  c.open();
  {
    WriteHold hold({&c}, WriteHold::Kept{});
    for (int i = 0; i < posts; ++i) {
      BenchPost p = data.posts[static_cast<std::size_t>(i % pool)];
      p.datum = Date::fromDayNumber(p.datum.dayNumber() + i / pool * 1096);
      AddPost(c, p);
      hold.yieldLock();
    }
    hold.finish();
  }
  c.close();  // writes the production index
}

// The file copied back with its time (so that the index file stays as
// current as it was) and on disk before anything is timed.
void copyBack(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::last_write_time(to, fs::last_write_time(from));
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

const Sets& Data() {
  static const Sets sets = [] {
    Sets s;
    s.posts = Scaled(1000000);
    s.folder = Scratch() / "old";
    fs::create_directories(s.folder);
    auto t = SteadyClock::now();
    writeOldTable(s.folder, s.posts);
    const auto files = Table::FilesOf(s.folder, kUnsortedTableName);
    s.files = {files.dbf, files.dbt, files.mdx};
    for (const auto& f : s.files)
      if (!fs::exists(f)) throw std::runtime_error("the old table lacks " + f.string());
    s.bytes = TotalSize(s.files);
    Note(FormatText("old table: %.0f posts, %.1f MB (.dbf %.1f MB)", s.posts, s.bytes / 1e6,
                    fs::file_size(files.dbf) / 1e6) +
         FormatText(", written in %.1f s", SecondsSince(t)));
    if (MissingAddedFields(s.folder, kUnsortedTableName, UnsortedTableDef()).size() != 2)
      throw std::runtime_error("the old table has fields it should lack");
    s.oldDbf = Scratch() / "old.dbf";
    copyBack(files.dbf, s.oldDbf);
    // A table with the fields, for the opening that finds nothing to add.
    s.current = Scratch() / "current";
    CopyFolder(s.folder, s.current);
    if (!AddMissingFields(s.current, kUnsortedTableName, UnsortedTableDef()))
      throw std::runtime_error("the fields were not added");
    return s;
  }();
  return sets;
}

// The three files read whole with plain reads: the least any rewrite of the
// table costs.
void readFilesOnce(benchmark::State& state) {
  const auto& s = Data();
  std::vector<char> buffer;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& f : s.files) bytes += ReadWholeFile(f, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void addFields(benchmark::State& state) {
  const auto& s = Data();
  const auto files = Table::FilesOf(s.folder, kUnsortedTableName);
  for (auto _ : state) {
    state.PauseTiming();
    copyBack(s.oldDbf, files.dbf);
    state.ResumeTiming();
    if (!AddMissingFields(s.folder, kUnsortedTableName, UnsortedTableDef())) {
      state.SkipWithError("the fields were not added");
      break;
    }
  }
  state.counters["dbf_MB"] = static_cast<double>(fs::file_size(files.dbf)) / 1e6;
  state.counters["missing_after"] =
      static_cast<double>(MissingAddedFields(s.folder, kUnsortedTableName, UnsortedTableDef()).size());
}

// The start-up opening of both post tables (the sorted one empty), with the
// unsorted table written by an earlier version or already given the fields.
void startUp(benchmark::State& state, bool oldTable) {
  const auto& s = Data();
  const fs::path folder = oldTable ? s.folder : s.current;
  const auto files = Table::FilesOf(folder, kUnsortedTableName);
  int records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (oldTable) copyBack(s.oldDbf, files.dbf);
    auto sorted = std::make_unique<TableCursor>(SortedTableDef());
    auto unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    state.ResumeTiming();
    OpenPostTables(*sorted, *unsorted, folder);
    state.PauseTiming();
    records = unsorted->recordCount();
    if (!unsorted->hasField(kFingerprintField)) {
      state.SkipWithError("the table was opened without the added fields");
      break;
    }
    unsorted.reset();
    sorted.reset();
    state.ResumeTiming();
  }
  state.counters["records"] = records;
}

void registerAll(std::vector<RatioPair>& pairs) {
  AddRun("upgrade/read_files_once", readFilesOnce, 3);
  AddRun("upgrade/engine_add_fields", addFields, 3);
  AddRun("upgrade/engine_start_up_old_table", [](auto& st) { startUp(st, true); }, 2);
  AddRun("upgrade/engine_start_up_current_table", [](auto& st) { startUp(st, false); }, 2);
  const std::string posts = FormatText("%.0f posts", Scaled(1000000));
  pairs = {
      {"adding the two fields, " + posts, "upgrade/engine_add_fields", "upgrade/read_files_once",
       "read the 3 files once"},
      {"start-up opening, old table, " + posts, "upgrade/engine_start_up_old_table",
       "upgrade/engine_start_up_current_table", "start-up, current table"},
      {"start-up opening, old table, " + posts, "upgrade/engine_start_up_old_table", "upgrade/read_files_once",
       "read the 3 files once"},
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<RatioPair> pairs;
  RatioReporter reporter;
  return RunBenchmarkProgram(
      argc, argv, "bench_upgrade", reporter, [&] { registerAll(pairs); }, [&] { PrintRatios(reporter, pairs); });
}
