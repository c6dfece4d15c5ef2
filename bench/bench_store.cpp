// The table engine beside SQLite (and beside plain file reads), on 100 000
// posts of about 2 KB: the importers' storing with the close that writes the
// index (or checkpoints the peer's log), switching views, the start-up
// opening with its pack, and the memory an opening takes. Every figure is
// measured in this process next to its peer; the ratios are printed at the
// end. Set TARABUK_BENCH_SCALE to a percentage to run on less data (for a
// profiler).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "import/post_record.h"
#include "store/post_tables.h"
#include "store/table_cursor.h"
#include "store/write_hold.h"
#include "support/bench_files.h"
#include "support/bench_report.h"
#include "support/bench_tables.h"
#include "support/post_data.h"
#include "support/sqlite_peer.h"
#include "util/cp1250.h"
#include "util/date.h"

namespace fs = std::filesystem;
using namespace tarabuk;
using namespace tarabuk::bench;

namespace {

using Clock = std::chrono::steady_clock;
// Reads the steady clock, so a change of the system time while a run is under way cannot distort
// the seconds returned.
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Takes the percentage from the environment. atoi gives 0 for text that is not a number, so an
// unset, unreadable, zero or negative value ends as 100.
int scalePercent() {
  const char* s = std::getenv("TARABUK_BENCH_SCALE");
  const int v = s ? std::atoi(s) : 100;
  return v > 0 ? v : 100;
}
// Multiplies before dividing, because the percentage divided first would be cut to 0 in integers:
// at 10 percent 50000 becomes 500000 / 100 = 5000. The lower bound of 1 keeps a very small scale
// from asking for no rows.
int scaled(int n) { return std::max(1, n * scalePercent() / 100); }

// Progress lines go to stderr, which keeps them apart from what the measuring processes and the
// summary print on stdout.
void note(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// ---------------------------------------------------------------- data sets

const BenchData& Data() {
  // Made on the first call and kept for the rest of the process, so the engine and SQLite get the
  // same rows. References to its members stay valid while the benchmarks run.
  static const BenchData data = [] {
    const auto t = Clock::now();
    BenchData d = MakeBenchData(scaled(50000), scaled(50000), scaled(30000));
    char buf[200];
    std::snprintf(buf, sizeof buf, "data: %zu posts (%.0f MB of text), %zu discussions (%.0f MB), made in %.1f s",
                  d.posts.size(), d.postTextBytes / 1e6, d.discussions.size(), d.discussionTextBytes / 1e6,
                  secondsSince(t));
    note(buf);
    return d;
  }();
  return data;
}

// Fills both peer tables in one transaction, since a commit for each row would dominate the time.
// The tables must already exist. Each evcis is a running count from 1 in insertion order, starting
// anew for the second table.
void insertPeerRows(SqlDatabase& db) {
  const auto& data = Data();
  db.exec("BEGIN");
  {
    SqlStatement ins(db.handle(),
                     "INSERT INTO nezaradene(od, reply_to, datum, vec, sprava, evcis) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    std::int64_t n = 0;
    for (const auto& p : data.posts) {
      // An attached post is stored with '*' in reply_to and an empty text. The '*' is what the
      // conditions of the unsorted views exclude, so such rows are in the table but in none of
      // those lists.
      ins.bind(1, p.od).bind(2, p.attached ? std::string_view("*") : std::string_view(p.replyTo));
      ins.bind(3, static_cast<std::int64_t>(p.datum.dayNumber())).bind(4, p.vec);
      ins.bind(5, p.attached ? std::string_view() : std::string_view(p.sprava)).bind(6, static_cast<double>(++n));
      ins.step();
      ins.reset();
    }
  }
  {
    SqlStatement ins(db.handle(),
                     "INSERT INTO zaradene(od, reply_to, datum, vec, sprava, diskusia, oblubene, evcis) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    std::int64_t n = 0;
    for (const auto& d : data.discussions) {
      ins.bind(1, d.od).bind(2, d.replyTo).bind(3, static_cast<std::int64_t>(d.datum.dayNumber())).bind(4, d.vec);
      ins.bind(5, d.sprava).bind(6, d.diskusia);
      if (d.favourite) ins.bind(7, std::int64_t{1});
      ins.bind(8, static_cast<double>(++n));
      ins.step();
      ins.reset();
    }
  }
  db.exec("COMMIT");
}

struct DataSets {
  fs::path views;        // both tables, held open by the view benchmarks
  fs::path openClean;    // a copy for the start-up opening
  fs::path wasteMaster;  // the sorted table with memo waste, copied before each opening
  fs::path openWaste;
  fs::path sqlite;       // the peer database: both tables, the views' indexes
};

// Builds every folder and the peer database once, on first use. The order matters: the clean
// tables are written first, then copied, and the waste master takes its unsorted files from them,
// so only the sorted table differs between the two sets.
const DataSets& Sets() {
  static const DataSets sets = [] {
    // Makes the posts before the clock below starts, so the time noted for writing the tables does
    // not include making the data.
    Data();
    DataSets s;
    s.views = Scratch() / "views";
    s.openClean = Scratch() / "open-clean";
    s.wasteMaster = Scratch() / "waste-master";
    s.openWaste = Scratch() / "open-waste";
    s.sqlite = Scratch() / "peer.sqlite";
    auto t = Clock::now();
    fs::create_directories(s.views);
    BuildUnsortedTable(Data(), s.views);
    BuildSortedTable(Data(), s.views, false);
    CopyFolder(s.views, s.openClean);
    fs::create_directories(s.wasteMaster);
    for (const auto& f : FilesWithExtensions(s.views, {".dbf", ".dbt", ".mdx"}))
      if (f.filename().string().rfind("nezaradene", 0) == 0) {
        fs::copy_file(f, s.wasteMaster / f.filename());
        // copy_file gives the copy a new modification time. Putting the source's time back leaves
        // the copied table dated like the one it came from.
        fs::last_write_time(s.wasteMaster / f.filename(), fs::last_write_time(f));
      }
    BuildSortedTable(Data(), s.wasteMaster, true);
    char buf[300];
    std::snprintf(buf, sizeof buf, "engine tables written in %.1f s: %.1f MB clean, %.1f MB with waste",
                  secondsSince(t), TotalSize(FilesWithExtensions(s.views, {".dbf", ".dbt", ".mdx"})) / 1e6,
                  TotalSize(FilesWithExtensions(s.wasteMaster, {".dbf", ".dbt", ".mdx"})) / 1e6);
    note(buf);
    t = Clock::now();
    {
      SqlDatabase db(s.sqlite, true);
      db.exec("PRAGMA journal_mode=WAL");
      db.exec(kUnsortedSchema);
      db.exec(kSortedSchema);
      insertPeerRows(db);
      // The indexes are made after the rows are in, which spares updating them at each insert, and
      // ANALYZE comes last so that the planner's statistics cover them.
      db.exec(kViewIndexes);
      db.exec("ANALYZE");
    }
    std::snprintf(buf, sizeof buf, "SQLite database written in %.1f s: %.1f MB", secondsSince(t),
                  fs::file_size(s.sqlite) / 1e6);
    note(buf);
    return s;
  }();
  return sets;
}

// ------------------------------------------------------------------ import

// What one import leaves to note beside its time.
void importCounters(benchmark::State& state, int stored, double closeSeconds) {
  state.counters["posts"] = stored;
  state.counters["close_s"] = closeSeconds / static_cast<double>(state.iterations());
}

// The posts as the importers hand them to the store.
const std::vector<ImportedPost>& PostsToImport() {
  static const std::vector<ImportedPost> posts = [] {
    std::vector<ImportedPost> out;
    for (const auto& p : Data().posts) {
      ImportedPost& post = out.emplace_back();
      post.name = p.od;
      post.address = p.replyTo;
      post.subject = p.vec;
      post.date = DateText(p.datum);
      post.text = p.sprava;
    }
    return out;
  }();
  return posts;
}

// As the importers store: the duplicate test, then the post, under their
// hold of the header lock.
void importEngine(benchmark::State& state, const std::string& index) {
  const auto& posts = PostsToImport();
  const fs::path dir = Scratch() / "import-engine";
  int stored = 0;
  double closeSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    auto sorted = std::make_unique<TableCursor>(SortedTableDef());
    auto unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    OpenPostTables(*sorted, *unsorted, dir);
    if (!index.empty()) unsorted->setIndexName(index);
    stored = 0;
    state.ResumeTiming();
    {
      DuplicateTest test(*unsorted);
      WriteHold hold{{unsorted.get()}, WriteHold::Kept{.newRowsStandAlone = true}};
      for (const auto& p : posts) {
        hold.yieldLock();
        if (IsAlreadyStored(test, p)) continue;
        StorePost(*unsorted, p);
        ++stored;
      }
      hold.finish();
    }
    unsorted->setFiltered(false);
    unsorted->flush();
    // The close is what the user waits for too: it writes the production index.
    const auto t = Clock::now();
    unsorted.reset();
    sorted.reset();
    closeSeconds += secondsSince(t);
  }
  importCounters(state, stored, closeSeconds);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void importSqlite(benchmark::State& state) {
  const auto& posts = Data().posts;
  const fs::path file = Scratch() / "import.sqlite";
  int stored = 0;
  double closeSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
    auto db = std::make_unique<SqlDatabase>(file, true);
    db->exec("PRAGMA journal_mode=WAL");
    db->exec(kUnsortedSchema);
    db->exec(kSortedSchema);
    db->exec(kDuplicateIndex);
    stored = 0;
    state.ResumeTiming();
    {
      SqlStatement find(db->handle(), "SELECT rowid FROM nezaradene WHERE od = ?1 AND datum = ?2 AND vec = ?3");
      SqlStatement ins(db->handle(),
                       "INSERT INTO nezaradene(od, reply_to, datum, vec, sprava) VALUES(?1, ?2, ?3, ?4, ?5)");
      SqlStatement number(db->handle(), "UPDATE nezaradene SET evcis = ?1 WHERE rowid = ?2");
      db->exec("BEGIN");
      for (const auto& p : posts) {
        const auto day = static_cast<std::int64_t>(p.datum.dayNumber());
        find.bind(1, p.od).bind(2, day).bind(3, p.vec);
        int found = 0;
        while (find.step()) ++found;
        find.reset();
        if (found != 0) continue;
        ins.bind(1, p.od).bind(2, p.replyTo).bind(3, day).bind(4, p.vec).bind(5, p.sprava);
        ins.step();
        ins.reset();
        const std::int64_t row = sqlite3_last_insert_rowid(db->handle());
        number.bind(1, static_cast<double>(row)).bind(2, row);
        number.step();
        number.reset();
        ++stored;
      }
      db->exec("COMMIT");
    }
    const auto t = Clock::now();
    db.reset();  // checkpoints the write-ahead log into the database
    closeSeconds += secondsSince(t);
  }
  importCounters(state, stored, closeSeconds);
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
}

// ------------------------------------------------------------------- views

struct View {
  std::string name;
  bool sortedTable;
  std::string filter;  // the engine's filter text
  std::string where;   // the peer's condition
  std::string folder;  // bound as ?1 when not empty
};

// The order of the entries counts: registerAll takes elements 0 and 3 by position for the
// first-index runs, so a new view belongs at the end.
std::vector<View> Views() {
  const auto& data = Data();
  // The folder views: the most used folder; four days in the middle of the range.
  const std::string folder = data.folders.front();
  // The date is taken from the post in the middle of the list, so the posts must not be empty. The
  // loop adds 0 to 3 days to it and dereferences each result, which therefore has to be a valid
  // date.
  const Date mid = Data().posts[Data().posts.size() / 2].datum;
  std::string dateOr, dayOr;
  for (int i = 0; i < 4; ++i) {
    const Date d = *mid.addDays(i);
    // Builds the same four-day condition twice, as date texts for the engine and day numbers for
    // SQLite. OR is put before every term but the first, giving four terms joined by three ORs.
    dateOr += (i ? " OR " : "") + std::string("DATUM='") + DateText(d) + "'";
    dayOr += (i ? " OR " : "") + std::string("datum = ") + std::to_string(d.dayNumber());
  }
  return {
      {"all", false, "not (REPLY_TO='*')", "NOT (reply_to = '*')", ""},
      {"questions", false, "(VEC<>'RE: *') AND not (REPLY_TO='*')",
       "(substr(vec, 1, 4) COLLATE CP1250_CI <> 'RE: ') AND NOT (reply_to = '*')", ""},
      {"replies", false, "(VEC='RE: *') AND not (REPLY_TO='*')",
       "(substr(vec, 1, 4) COLLATE CP1250_CI = 'RE: ') AND NOT (reply_to = '*')", ""},
      {"folder", true, "Diskusia='" + folder + "'", "diskusia = ?1", folder},
      {"days", true, dateOr, dayOr, ""},
  };
}

// Gives the peer the sort order that stands for an engine index. Any other name falls through to
// rowid, the order of insertion. SK is not a collation built into SQLite, so the connection has to
// supply it before such a query can be prepared.
std::string orderBy(const std::string& index) {
  if (index == "DATUM") return " ORDER BY datum, vec COLLATE SK";
  if (index == "VEC") return " ORDER BY vec COLLATE SK, datum";
  if (index == "OD") return " ORDER BY od COLLATE SK, vec COLLATE SK, datum";
  return " ORDER BY rowid";
}

// For the folder view with VEC this gives SELECT rowid FROM zaradene WHERE diskusia = ?1 ORDER BY
// vec COLLATE SK, datum. The parameter is left for the caller to bind.
std::string peerQuery(const View& v, const std::string& index) {
  return std::string("SELECT rowid FROM ") + (v.sortedTable ? "zaradene" : "nezaradene") + " WHERE " + v.where +
         orderBy(index);
}

// Filled by viewSqlite and printed by printSummary. The key is view and index, so a benchmark
// function entered more than once replaces its entry instead of adding another.
std::map<std::string, std::string>& Plans() {
  static std::map<std::string, std::string> plans;
  return plans;
}

struct ViewCursors {
  std::unique_ptr<TableCursor> sorted, unsorted;
};
// Returns the holder without opening anything, so the closing step in main can reset it even when
// no view benchmark ran. Going through OpenViews there would open the tables, and perhaps build
// them, just to close them.
std::unique_ptr<ViewCursors>& ViewsHeld() {
  static std::unique_ptr<ViewCursors> v;
  return v;
}
// Opens both tables on first use and keeps them for all view runs. What one run sets on a cursor
// is still set when the next begins, which is why viewEngine sets filter and index itself.
std::unique_ptr<ViewCursors>& OpenViews() {
  auto& v = ViewsHeld();
  if (!v) {
    v = std::make_unique<ViewCursors>();
    v->sorted = std::make_unique<TableCursor>(SortedTableDef());
    v->unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    OpenPostTables(*v->sorted, *v->unsorted, Sets().views);
  }
  return v;
}

// Split from PeerViews for the same reason as ViewsHeld: the connection can be closed without
// first being opened.
std::unique_ptr<SqlDatabase>& PeerHeld() {
  static std::unique_ptr<SqlDatabase> db;
  return db;
}
std::unique_ptr<SqlDatabase>& PeerViews() {
  auto& db = PeerHeld();
  if (!db) db = std::make_unique<SqlDatabase>(Sets().sqlite, false);
  return db;
}

// The fields the lists and the reading pane show of the current record.
std::size_t readCurrent(TableCursor& c, bool sortedTable) {
  std::size_t n = c.fieldText("OD").size() + c.fieldText("REPLY_TO").size() + c.fieldDateText("DATUM").size() +
                  c.fieldText("VEC").size() + c.fieldText("SPRAVA").size() +
                  static_cast<std::size_t>(c.fieldNumber("EVCIS").value_or(0));
  if (sortedTable) n += c.fieldText("DISKUSIA").size() + (c.fieldBool("OBLUBENE") ? 1 : 0);
  return n;
}

// A view switch of the peer: the selected rowids in order, then the first row.
std::size_t peerSwitch(SqlDatabase& db, const View& v, const std::string& index, std::vector<std::int64_t>& rows) {
  // clear keeps the vector's storage, so repeated switches with the same vector do not pay for
  // growing it again.
  rows.clear();
  {
    SqlStatement q(db.handle(), peerQuery(v, index));
    if (!v.folder.empty()) q.bind(1, v.folder);
    while (q.step()) rows.push_back(q.integer(0));
  }
  if (rows.empty()) return 0;
  SqlStatement r(db.handle(), v.sortedTable
                                  ? "SELECT od, reply_to, datum, vec, sprava, evcis, diskusia, oblubene "
                                    "FROM zaradene WHERE rowid = ?1"
                                  : "SELECT od, reply_to, datum, vec, sprava, evcis FROM nezaradene WHERE rowid = ?1");
  r.bind(1, rows.front());
  std::size_t n = 0;
  if (r.step()) {
    n = std::string(r.text(0)).size() + std::string(r.text(1)).size() +
        DateText(Date::fromDayNumber(static_cast<std::int32_t>(r.integer(2)))).size() +
        std::string(r.text(3)).size() + std::string(r.text(4)).size() + static_cast<std::size_t>(r.real(5));
    if (v.sortedTable) n += std::string(r.text(6)).size() + static_cast<std::size_t>(r.integer(7));
  }
  return n;
}

// A filter that selects one record, to leave between two measured switches.
constexpr const char* kElsewhere = "EVCIS=1";

void viewEngine(benchmark::State& state, const View& v, const std::string& index) {
  TableCursor& c = v.sortedTable ? *OpenViews()->sorted : *OpenViews()->unsorted;
  c.setFiltered(true);
  // Moves off the view before the index is chosen, so that the switch two lines down is a real
  // change of filter, like the measured ones.
  c.setFilterText(kElsewhere);
  c.setIndexName(index);
  c.setFilterText(v.filter);  // the first switch builds the order; that is measured apart
  int count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Setting the text that is already set would not be a switch, so each iteration first leaves
    // the view with the timer stopped.
    c.setFilterText(kElsewhere);
    state.ResumeTiming();
    c.setFilterText(v.filter);
    count = c.recordCount();
    benchmark::DoNotOptimize(readCurrent(c, v.sortedTable));
  }
  state.counters["rows"] = count;
  // viewSqlite reports the same two counters, so a differing number of rows or a different first
  // row between the two sides shows up in the output.
  state.counters["first_recno"] = c.recNo();
}

void viewSqlite(benchmark::State& state, const View& v, const std::string& index) {
  SqlDatabase& db = *PeerViews();
  // The plan is asked for before the loop and so outside the measured time.
  Plans()[v.name + " / " + index] = peerQuery(v, index) + "\n" + db.plan(peerQuery(v, index));
  std::vector<std::int64_t> rows;
  // One switch ahead of the timing, as viewEngine also makes one. It brings pages into the cache
  // and grows the vector to the size of the view.
  peerSwitch(db, v, index, rows);
  for (auto _ : state) benchmark::DoNotOptimize(peerSwitch(db, v, index, rows));
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["first_recno"] = rows.empty() ? 0.0 : static_cast<double>(rows.front());
}

// The first choice of an index on a table just opened, with a view set:
// the engine builds that order then.
// withFilter: the view's filter is timed as well. Without it, the figure is
// the index chosen for a view whose filter is set, as the window sets the
// unsorted view at start-up before the user picks an order; the filter's
// pass is then what later switches are spared (the texts it tests are
// kept), so only both figures together tell the first view's cost.
void firstIndexEngine(benchmark::State& state, const View& v, const std::string& index, bool withFilter) {
  int count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<TableCursor>(v.sortedTable ? SortedTableDef() : UnsortedTableDef());
    c->setFolder(Sets().views);
    c->setTableName(v.sortedTable ? kSortedTableName : kUnsortedTableName);
    c->open();
    // Exactly one of the two conditional calls runs. It resumes either before the filter is set or
    // just after, so the index, the count and the first record are timed in both cases.
    if (withFilter) state.ResumeTiming();
    c->setFilterText(v.filter);
    c->setFiltered(true);
    if (!withFilter) state.ResumeTiming();
    c->setIndexName(index);
    count = c->recordCount();
    c->first();
    benchmark::DoNotOptimize(readCurrent(*c, v.sortedTable));
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = count;
}

// A new connection for each iteration starts without pages cached by an earlier one, though the
// system's file cache may still hold them. Opening and closing it are left out of the time, as for
// the engine.
void firstIndexSqlite(benchmark::State& state, const View& v, const std::string& index) {
  std::vector<std::int64_t> rows;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<SqlDatabase>(Sets().sqlite, false);
    state.ResumeTiming();
    benchmark::DoNotOptimize(peerSwitch(*db, v, index, rows));
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows.size());
}

// --------------------------------------------------------- start-up opening

void openEngine(benchmark::State& state, bool withWaste) {
  const fs::path dir = withWaste ? Sets().openWaste : Sets().openClean;
  for (auto _ : state) {
    state.PauseTiming();
    // The opening includes a pack that changes the files, so the folder with waste is restored
    // from its master each time. Without that, only the first iteration would find the waste. The
    // clean folder is used again as it stands.
    if (withWaste) CopyFolder(Sets().wasteMaster, dir);
    auto sorted = std::make_unique<TableCursor>(SortedTableDef());
    auto unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    state.ResumeTiming();
    OpenPostTables(*sorted, *unsorted, dir);
    state.PauseTiming();
    state.counters["records"] = sorted->recordCount() + unsorted->recordCount();
    // Closing happens with the timer stopped, so the figure is the opening alone.
    sorted.reset();
    unsorted.reset();
    state.ResumeTiming();
  }
}

// The time to read the same files with no work done on them. For the waste case it reads the
// master, not the folder that openEngine opens, as only the master surely still has its waste.
void readFiles(benchmark::State& state, bool withWaste) {
  const auto files =
      FilesWithExtensions(withWaste ? Sets().wasteMaster : Sets().openClean, {".dbf", ".dbt", ".mdx"});
  std::vector<char> buffer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& f : files) bytes += ReadWholeFile(f, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The floor of a pack that rewrites the sorted table: its three files read
// and written anew, made durable.
void rewriteSortedFiles(benchmark::State& state) {
  std::vector<fs::path> files;
  for (const auto& f : FilesWithExtensions(Sets().wasteMaster, {".dbf", ".dbt", ".mdx"}))
    if (f.filename().string().rfind("zaradene", 0) == 0) files.push_back(f);
  const fs::path out = Scratch() / "rewrite";
  fs::create_directories(out);
  std::vector<char> buffer;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = RewriteFiles(files, out, buffer);
    state.PauseTiming();
    std::error_code ec;
    // Removing the output with the timer stopped makes every iteration write new files, not
    // overwrite old ones.
    for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path(), ec);
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The connection is made inside the loop and closed at the end of each pass, so here opening, both
// counts and closing are all timed. The counts make SQLite read from both tables, since opening
// alone does little work.
void openSqlite(benchmark::State& state) {
  std::int64_t records = 0;
  for (auto _ : state) {
    SqlDatabase db(Sets().sqlite, false);
    records = 0;
    for (const char* q : {"SELECT count(*) FROM zaradene", "SELECT count(*) FROM nezaradene"}) {
      SqlStatement s(db.handle(), q);
      if (s.step()) records += s.integer(0);
    }
  }
  state.counters["records"] = static_cast<double>(records);
}

// ------------------------------------------------------------------ memory

// In a fresh process: the resident set before and after the start-up
// opening, and after the first index of the unsorted list is chosen.
int measureOpenMemory(const fs::path& folder) {
  SetShortDateFormat(DateFormat("d.M.yyyy"));
  const ResidentSet before = ReadResidentSet();
  TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
  OpenPostTables(sorted, unsorted, folder);
  const ResidentSet opened = ReadResidentSet();
  unsorted.setFilterText("not (REPLY_TO='*')");
  unsorted.setFiltered(true);
  unsorted.setIndexName("DATUM");
  sorted.setIndexName("VEC");
  const ResidentSet indexed = ReadResidentSet();
  std::printf("%lld %lld %lld %lld %lld\n", static_cast<long long>(before.rssKiB),
              static_cast<long long>(opened.peakKiB), static_cast<long long>(opened.rssKiB),
              static_cast<long long>(indexed.peakKiB), static_cast<long long>(indexed.rssKiB));
  return 0;
}

// The SQLite side of the same measurement, printing three numbers that openMemory also reads by
// position. The set is read inside the block, while the connection and its cache still exist.
int measureSqliteMemory(const fs::path& file) {
  const ResidentSet before = ReadResidentSet();
  {
    SqlDatabase db(file, false);
    for (const char* q : {"SELECT count(*) FROM zaradene", "SELECT count(*) FROM nezaradene"}) {
      SqlStatement s(db.handle(), q);
      s.step();
    }
    const ResidentSet opened = ReadResidentSet();
    std::printf("%lld %lld %lld\n", static_cast<long long>(before.rssKiB), static_cast<long long>(opened.peakKiB),
                static_cast<long long>(opened.rssKiB));
  }
  return 0;
}

struct MemoryFigures {
  double peakMiB = 0, rssMiB = 0, indexedPeakMiB = 0, sqlitePeakMiB = 0;
};
MemoryFigures& Memory() {
  static MemoryFigures m;
  return m;
}

// Starts this program again for each side, because a process's peak never falls and this one
// already holds the generated data. The growth is each figure less the resident set before
// opening, so 51200 KiB at the start and a peak of 153600 KiB give 100 MiB.
void openMemory(benchmark::State& state) {
  const auto& sets = Sets();
  for (auto _ : state) {
    long long before = 0, peak = 0, rss = 0, peak2 = 0, rss2 = 0;
    long long sBefore = 0, sPeak = 0, sRss = 0;
    try {
      std::istringstream engine(RunSelf({"--measure-open-memory", sets.openClean.string()}));
      engine >> before >> peak >> rss >> peak2 >> rss2;
      std::istringstream peer(RunSelf({"--measure-sqlite-memory", sets.sqlite.string()}));
      peer >> sBefore >> sPeak >> sRss;
    } catch (const std::exception& e) {
      // SkipWithError does not leave the loop by itself, so the break is needed here and after the
      // check below.
      state.SkipWithError(e.what());
      break;
    }
    // Extraction from empty output leaves the variables at 0, and a running process cannot have a
    // peak of 0, so this value marks a child that printed nothing.
    if (peak == 0) {
      state.SkipWithError("the measuring process printed nothing");
      break;
    }
    auto& m = Memory();
    m.peakMiB = (peak - before) / 1024.0;
    m.rssMiB = (rss - before) / 1024.0;
    m.indexedPeakMiB = (peak2 - before) / 1024.0;
    m.sqlitePeakMiB = (sPeak - sBefore) / 1024.0;
    state.counters["open_peak_growth_MiB"] = m.peakMiB;
    state.counters["open_rss_growth_MiB"] = m.rssMiB;
    state.counters["with_first_indexes_peak_MiB"] = m.indexedPeakMiB;
    state.counters["sqlite_open_peak_growth_MiB"] = m.sqlitePeakMiB;
    std::uint64_t memo = 0;
    for (const auto& f : FilesWithExtensions(sets.openClean, {".dbt"})) memo += fs::file_size(f);
    state.counters["memo_files_MiB"] = static_cast<double>(memo) / (1024.0 * 1024.0);
  }
}

// ----------------------------------------------------------------- summary

std::vector<RatioPair>& Pairs() {
  static std::vector<RatioPair> pairs;
  return pairs;
}

void printSummary(const RatioReporter& reporter) {
  std::printf("\nscale %d%%: %zu posts, %zu discussions\n", scalePercent(), Data().posts.size(),
              Data().discussions.size());
  PrintRatios(reporter, Pairs());
  const auto& m = Memory();
  if (m.peakMiB != 0 || m.rssMiB != 0)
    std::printf("\npeak memory of the start-up opening: +%.1f MiB (resident after: +%.1f MiB; with the first "
                "indexes chosen: +%.1f MiB); SQLite open + count: +%.1f MiB\n",
                m.peakMiB, m.rssMiB, m.indexedPeakMiB, m.sqlitePeakMiB);
  if (!Plans().empty()) {
    std::printf("\nSQLite plans of the view queries:\n");
    for (const auto& [name, plan] : Plans()) std::printf("  %s: %s", name.c_str(), plan.c_str());
  }
}

void registerAll() {
  auto& pairs = Pairs();
  AddRun("import/engine", [](auto& st) { importEngine(st, ""); }, 1);
  AddRun("import/engine_index_DATUM", [](auto& st) { importEngine(st, "DATUM"); }, 1);
  AddRun("import/sqlite", importSqlite, 1);
  char posts[40];
  std::snprintf(posts, sizeof posts, "%zu posts", Data().posts.size());
  pairs.push_back({"import " + std::string(posts) + " with the close (no index chosen)", "import/engine", "import/sqlite", "SQLite"});
  pairs.push_back(
      {"import " + std::string(posts) + " with the close (index DATUM chosen)", "import/engine_index_DATUM", "import/sqlite", "SQLite"});

  for (const auto& v : Views()) {
    const std::vector<std::string> indexes =
        v.sortedTable ? std::vector<std::string>{"VEC", "DATUM"} : std::vector<std::string>{"DATUM", "VEC", "OD"};
    for (const auto& index : indexes) {
      const std::string base = std::string("view/") + (v.sortedTable ? "sorted/" : "unsorted/") + v.name + "/" + index;
      AddRun(base + "/engine", [v, index](auto& st) { viewEngine(st, v, index); }, 20);
      AddRun(base + "/sqlite", [v, index](auto& st) { viewSqlite(st, v, index); }, 20);
      pairs.push_back({"switch " + std::string(v.sortedTable ? "sorted " : "unsorted ") + v.name + ", index " + index,
                       base + "/engine", base + "/sqlite", "SQLite"});
    }
  }
  const auto views = Views();
  for (const auto& [v, index] : {std::pair{views[0], std::string("DATUM")}, std::pair{views[0], std::string("VEC")},
                                 std::pair{views[3], std::string("VEC")}}) {
    const std::string base =
        std::string("first_index/") + (v.sortedTable ? "sorted/" : "unsorted/") + v.name + "/" + index;
    AddRun(base + "/engine", [v, index](auto& st) { firstIndexEngine(st, v, index, false); }, 3);
    AddRun(base + "/engine_with_filter", [v, index](auto& st) { firstIndexEngine(st, v, index, true); }, 3);
    AddRun(base + "/sqlite", [v, index](auto& st) { firstIndexSqlite(st, v, index); }, 3);
    const std::string what = index + " after open, " + (v.sortedTable ? "sorted " : "unsorted ") + v.name;
    pairs.push_back({"first index " + what, base + "/engine", base + "/sqlite", "SQLite"});
    pairs.push_back({"first view (filter and index) " + what, base + "/engine_with_filter", base + "/sqlite", "SQLite"});
  }

  AddRun("open/engine_clean", [](auto& st) { openEngine(st, false); }, 3);
  AddRun("open/read_files_clean", [](auto& st) { readFiles(st, false); }, 3);
  AddRun("open/engine_memo_waste", [](auto& st) { openEngine(st, true); }, 3);
  AddRun("open/read_files_memo_waste", [](auto& st) { readFiles(st, true); }, 3);
  AddRun("open/rewrite_sorted_files_memo_waste", rewriteSortedFiles, 3);
  AddRun("open/sqlite_open_count", openSqlite, 3);
  pairs.push_back({"start-up open + pack, clean", "open/engine_clean", "open/read_files_clean", "read 6 files"});
  pairs.push_back({"start-up open + pack, clean", "open/engine_clean", "open/sqlite_open_count", "SQLite"});
  pairs.push_back({"start-up open + pack, memo waste", "open/engine_memo_waste", "open/read_files_memo_waste",
                   "read 6 files"});
  pairs.push_back({"start-up open + pack, memo waste", "open/engine_memo_waste", "open/sqlite_open_count", "SQLite"});
  pairs.push_back({"start-up open + pack, memo waste", "open/engine_memo_waste",
                   "open/rewrite_sorted_files_memo_waste", "rewrite 3"});

  AddRun("memory/open_post_tables", openMemory, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // The measuring modes are handled before anything else and return at once, so the child process
  // never makes the data or the tables, which would swamp the memory it is meant to measure.
  if (argc == 3 && std::string(argv[1]) == "--measure-open-memory") return measureOpenMemory(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--measure-sqlite-memory") return measureSqliteMemory(argv[2]);
  RatioReporter reporter;
  return RunBenchmarkProgram(
      argc, argv, "bench_store", reporter, registerAll, [&] { printSummary(reporter); },
      [] {
        // The cursors and the connection sit in function statics and would otherwise stay open
        // until the process ends. Resetting them here closes their files earlier; a reset on a
        // holder never filled does nothing.
        ViewsHeld().reset();
        PeerHeld().reset();
      });
}
