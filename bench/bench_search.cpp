// Search by text over 100 000 posts of about 2 KB, in the unsorted table and
// in a sorted table whose grown discussions lie out of order in the memo
// file, beside two peers in the same process: SQLite running the same
// containment test (a user function doing UpperCaseCE, then instr) over the
// same rows, and a plain scan of the memo file's bytes with the same test,
// the least any search over every text costs. Three words: one that no text
// holds, one in a text of every 50 000 posts, and one that most texts hold
// (a result list of tens of thousands of serial numbers). The engine's search
// goes through the text index; making the index anew is timed beside the
// plain scan, and its size shown beside the memo file's. SQLite's FTS5 with
// its trigram tokenizer over the upper-cased texts is the index's peer on
// the unsorted table (at most 200 000 posts: beyond, its build takes many
// minutes). TARABUK_BENCH_SCALE=1000 runs it on a million posts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store/post_tables.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "store/text_index.h"
#include "support/bench_files.h"
#include "support/bench_report.h"
#include "support/bench_tables.h"
#include "support/bench_ui.h"
#include "support/post_data.h"
#include "support/sqlite_peer.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/text.h"
#include "views/search.h"

namespace fs = std::filesystem;
using namespace tarabuk;
using namespace tarabuk::bench;

namespace {

struct Word {
  const char* name;
  const char* utf8;
};
const Word kWords[] = {{"absent", "Trenčín"}, {"rare", "Piešťany"}, {"common", "TLAČIAREŇ"}};
// Every kRareEvery-th post mentions the rare word.
constexpr std::size_t kRareEvery = 50000;

const BenchData& Data() {
  static const BenchData data = [] {
    const auto t = SteadyClock::now();
    BenchData d = MakeBenchData(Scaled(50000), Scaled(50000), 0);
    for (std::size_t i = 7; i < d.posts.size(); i += kRareEvery) d.posts[i].sprava += W(" Pozdrav z Piešťan, Piešťany");
    Note(FormatText("data: %.0f posts, %.0f MB of text, made in %.1f s", static_cast<double>(d.posts.size()),
                    static_cast<double>(d.postTextBytes) / 1e6, SecondsSince(t)));
    return d;
  }();
  return data;
}

fs::path folder() { return Scratch() / "tables"; }

// Both tables: every post unsorted, and one discussion per post, a third of
// which got their text in two steps (a reply appended later), so that their
// texts lie at the end of the memo file and old blocks stay unused.
void writeTables() {
  static bool written = false;
  if (written) return;
  written = true;
  const auto t = SteadyClock::now();
  const BenchData& data = Data();
  fs::create_directories(folder());
  TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
  OpenPostTables(sorted, unsorted, folder());
  unsorted.setFiltered(false);
  sorted.setFiltered(false);
  for (const auto& p : data.posts) AddPost(unsorted, p);
  for (std::size_t i = 0; i < data.posts.size(); ++i) {
    const BenchPost& p = data.posts[i];
    BenchDiscussion d;
    d.od = p.od;
    d.replyTo = p.replyTo;
    d.vec = p.vec;
    d.datum = p.datum;
    d.diskusia = data.folders.empty() ? std::string() : data.folders[i % data.folders.size()];
    AddDiscussion(sorted, d, i % 3 == 0 ? p.sprava.substr(0, p.sprava.size() / 2) : p.sprava);
  }
  for (std::size_t i = 0; i < data.posts.size(); i += 3) {
    sorted.moveTo(static_cast<int>(i));
    sorted.edit();
    sorted.setFieldText("SPRAVA", data.posts[i].sprava);
    sorted.post();
  }
  sorted.close();
  unsorted.close();
  Note(FormatText("tables written in %.1f s", SecondsSince(t)));
}

// ------------------------------------------------------------------ ours

void engineRun(benchmark::State& st, SearchTarget target, const Word& word) {
  writeTables();
  TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
  OpenPostTables(sorted, unsorted, folder());
  TableCursor& table = target == SearchTarget::Discussions ? sorted : unsorted;
  SearchQuery q;
  q.text = W(word.utf8);
  q.kind = PostKind::All;
  QuietProgress progress;
  const std::vector<std::string> prefixes = {"ODP:", "RE:"};
  RunSearch(table, target, q, prefixes, progress);  // warm: the memo file in the page cache, the lookups built
  int found = 0, walked = 0;
  for (auto _ : st) {
    const SearchResult r = RunSearch(table, target, q, prefixes, progress);
    found = r.found;
    walked = r.candidates;
  }
  st.counters["found"] = found;
  st.counters["walked"] = walked;
}

// ------------------------------------------------------------------ SQLite

void upperCe(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));
  const int n = sqlite3_value_bytes(argv[0]);
  const std::string up = UpperCaseCE(std::string_view(p ? p : "", static_cast<std::size_t>(n)));
  sqlite3_result_blob(ctx, up.data(), static_cast<int>(up.size()), SQLITE_TRANSIENT);
}

fs::path peerFile() { return Scratch() / "peer.sqlite"; }

void writePeer() {
  static bool written = false;
  if (written) return;
  written = true;
  const auto t = SteadyClock::now();
  const BenchData& data = Data();
  SqlDatabase db(peerFile(), true);
  db.exec("PRAGMA journal_mode=WAL;");
  db.exec(kUnsortedSchema);
  db.exec(kSortedSchema);
  db.exec("BEGIN;");
  SqlStatement u(db.handle(), "INSERT INTO nezaradene VALUES(?1, ?2, ?3, ?4, ?5, ?6);");
  SqlStatement s(db.handle(), "INSERT INTO zaradene VALUES(?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7);");
  for (std::size_t i = 0; i < data.posts.size(); ++i) {
    const BenchPost& p = data.posts[i];
    const auto evcis = static_cast<double>(i + 1);
    u.bind(1, p.od).bind(2, p.replyTo).bind(3, static_cast<std::int64_t>(p.datum.dayNumber())).bind(4, p.vec);
    u.bind(5, p.sprava).bind(6, evcis);
    u.step();
    u.reset();
    const std::string folder = data.folders.empty() ? std::string() : data.folders[i % data.folders.size()];
    s.bind(1, p.od).bind(2, p.replyTo).bind(3, static_cast<std::int64_t>(p.datum.dayNumber())).bind(4, p.vec);
    s.bind(5, p.sprava).bind(6, folder).bind(7, evcis);
    s.step();
    s.reset();
  }
  db.exec("COMMIT;");
  Note(FormatText("SQLite tables written in %.1f s", SecondsSince(t)));
}

void sqliteRun(benchmark::State& st, SearchTarget target, const Word& word) {
  writePeer();
  SqlDatabase db(peerFile(), false);
  sqlite3_create_function(db.handle(), "upper_ce", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, upperCe, nullptr,
                          nullptr);
  const char* sql = target == SearchTarget::Discussions
                        ? "SELECT evcis FROM zaradene WHERE instr(upper_ce(sprava), ?1) > 0;"
                        : "SELECT evcis FROM nezaradene WHERE NOT (reply_to = '*') AND instr(upper_ce(sprava), ?1) > 0;";
  SqlStatement q(db.handle(), sql);
  const std::string needle = UpperCaseCE(W(word.utf8));
  std::vector<double> found;
  auto once = [&] {
    found.clear();
    q.reset();
    q.bindBlob(1, needle);
    while (q.step()) found.push_back(q.real(0));
  };
  once();  // warm
  for (auto _ : st) once();
  st.counters["found"] = static_cast<double>(found.size());
}

// ------------------------------------------------------------- plain scan

// Reads the memo file front to back in 1 MiB pieces, upper-cases each and
// counts the occurrences of the upper-cased word, a piece overlapping the
// last one by the word's length so that none is missed at a seam.
void scanRun(benchmark::State& st, SearchTarget target, const Word& word) {
  writeTables();
  const fs::path memo = Table::FilesOf(folder(), target == SearchTarget::Discussions ? kSortedTableName
                                                                                   : kUnsortedTableName).dbt;
  const std::string needle = UpperCaseCE(W(word.utf8));
  std::vector<char> buffer(1 << 20);
  std::string upper;
  std::size_t hits = 0;
  std::uint64_t bytes = 0;
  auto once = [&] {
    const int fd = ::open(memo.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + memo.string());
    hits = 0;
    bytes = 0;
    std::size_t kept = 0;
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data() + kept, buffer.size() - kept);
      if (got <= 0) break;
      bytes += static_cast<std::uint64_t>(got);
      const std::size_t n = kept + static_cast<std::size_t>(got);
      upper = UpperCaseCE(std::string_view(buffer.data(), n));
      for (const char* at = upper.data(); (at = static_cast<const char*>(
                                              memmem(at, upper.data() + n - at, needle.data(), needle.size())));
           ++at)
        ++hits;
      kept = std::min(n, needle.size() - 1);
      std::memmove(buffer.data(), buffer.data() + n - kept, kept);
    }
    ::close(fd);
  };
  once();
  for (auto _ : st) once();
  st.counters["hits"] = static_cast<double>(hits);
  st.counters["MB"] = static_cast<double>(bytes) / 1e6;
}


// ------------------------------------------------------- the index itself

// Makes the text index anew from the tables, as the first search does.
void indexBuildRun(benchmark::State& st, SearchTarget target) {
  writeTables();
  const char* name = target == SearchTarget::Discussions ? kSortedTableName : kUnsortedTableName;
  const Table::Files files = Table::FilesOf(folder(), name);
  const fs::path index = TextIndex::PathOf(files.dbf);
  for (auto _ : st) {
    st.PauseTiming();
    fs::remove(index);
    TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
    OpenPostTables(sorted, unsorted, folder());
    TableCursor& table = target == SearchTarget::Discussions ? sorted : unsorted;
    st.ResumeTiming();
    table.table()->textIndex().candidateRows({{TextColumn::Body, "XYZ"}});
  }
  st.counters["index_MB"] = static_cast<double>(fs::file_size(index)) / 1e6;
  st.counters["texts_MB"] = static_cast<double>(fs::file_size(files.dbt)) / 1e6;
}

// ---------------------------------------------------------- SQLite FTS5

constexpr std::size_t kMostFtsPosts = 200000;
fs::path ftsFile() { return Scratch() / "peer-fts5.sqlite"; }

// The unsorted posts' upper-cased texts (UTF-8) in an FTS5 table with the
// trigram tokenizer, letter case kept: the program's own upper-casing is
// the rule, which Unicode's case folding is not.
double writeFtsPeer() {
  static double seconds = -1;
  if (seconds >= 0) return seconds;
  const BenchData& data = Data();
  fs::remove(ftsFile());
  const auto t = SteadyClock::now();
  SqlDatabase db(ftsFile(), true);
  db.exec("PRAGMA journal_mode=WAL;");
  db.exec("CREATE VIRTUAL TABLE posts USING fts5(sprava, tokenize='trigram case_sensitive 1');");
  db.exec("BEGIN;");
  SqlStatement ins(db.handle(), "INSERT INTO posts(rowid, sprava) VALUES(?1, ?2);");
  for (std::size_t i = 0; i < data.posts.size(); ++i) {
    const std::string text = cp1250ToUtf8(UpperCaseCE(data.posts[i].sprava));  // bound without a copy
    ins.bind(1, static_cast<std::int64_t>(i + 1)).bind(2, text);
    ins.step();
    ins.reset();
  }
  db.exec("COMMIT;");
  seconds = SecondsSince(t);
  Note(FormatText("FTS5 trigram table written in %.1f s, %.0f MB", seconds,
                  static_cast<double>(fs::file_size(ftsFile())) / 1e6));
  return seconds;
}

void ftsRun(benchmark::State& st, const Word& word) {
  if (Data().posts.size() > kMostFtsPosts) {
    st.SkipWithError("FTS5 peer skipped beyond 200 000 posts");
    return;
  }
  st.counters["build_s"] = writeFtsPeer();
  SqlDatabase db(ftsFile(), false);
  SqlStatement q(db.handle(), "SELECT rowid FROM posts WHERE posts MATCH ?1;");
  const std::string phrase = "\"" + cp1250ToUtf8(UpperCaseCE(W(word.utf8))) + "\"";
  std::vector<std::int64_t> found;
  auto once = [&] {
    found.clear();
    q.reset();
    q.bind(1, phrase);
    while (q.step()) found.push_back(q.integer(0));
  };
  once();
  for (auto _ : st) once();
  st.counters["found"] = static_cast<double>(found.size());
  st.counters["MB"] = static_cast<double>(fs::file_size(ftsFile())) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<RatioPair> pairs;
  RatioReporter reporter;
  const auto registerRuns = [&] {
    for (const auto target : {SearchTarget::Posts, SearchTarget::Discussions}) {
      const std::string table = target == SearchTarget::Posts ? "unsorted" : "sorted";
      for (const Word& word : kWords) {
        const std::string base = "search/" + table + "/" + word.name + "/";
        AddRun(base + "engine", [target, &word](benchmark::State& st) { engineRun(st, target, word); }, 5);
        AddRun(base + "sqlite", [target, &word](benchmark::State& st) { sqliteRun(st, target, word); }, 3);
        AddRun(base + "scan", [target, &word](benchmark::State& st) { scanRun(st, target, word); }, 5);
        const std::string label = "text search, " + table + " table, " + word.name + " word";
        pairs.push_back({label, base + "engine", base + "sqlite", "SQLite"});
        pairs.push_back({label, base + "engine", base + "scan", "plain scan"});
        if (target == SearchTarget::Posts) {
          AddRun(base + "sqlite_fts5", [&word](benchmark::State& st) { ftsRun(st, word); }, 3);
          pairs.push_back({label, base + "engine", base + "sqlite_fts5", "SQLite FTS5"});
        }
      }
      AddRun("search/" + table + "/index_build", [target](benchmark::State& st) { indexBuildRun(st, target); }, 2);
      pairs.push_back({"making the text index, " + table + " table", "search/" + table + "/index_build",
                       "search/" + table + "/absent/scan", "plain scan"});
    }
  };
  return RunBenchmarkProgram(argc, argv, "bench_search", reporter, registerRuns,
                             [&] { PrintRatios(reporter, pairs); });
}
