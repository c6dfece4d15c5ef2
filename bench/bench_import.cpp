// The text import beside SQLite and beside one plain read of the file, on a
// text export of 50 000 posts of about 2 KB (about 135 MB with the headers):
// into empty tables, and the same file again into tables that already hold
// every post (each one a duplicate). Nine posts in ten carry a Message-ID, as
// mail does: the duplicate test tells those by the Message-ID's hash before
// the body is decoded, the others by the fingerprint of the decoded text. The
// peer reads the file with the same line reader and header helpers and
// stores the same rows, the two hashes among them, with the same duplicate
// test (the rows with the post's key, then a blank fingerprint, the same
// Message-ID hash or the same text fingerprint) and record numbering; the
// runs on posts already read tell the storing apart from the reading. The
// whole runs count the close on both sides (the engine's index file, the
// peer's checkpoint), and the storing is put beside writing the bytes of the
// tables it leaves once, in large pieces, with a sync. Set
// TARABUK_BENCH_SCALE to a percentage to run on less data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/post_record.h"
#include "import/text_import.h"
#include "store/post_tables.h"
#include "settings/settings_model.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "store/write_hold.h"
#include "support/bench_files.h"
#include "support/bench_report.h"
#include "support/bench_ui.h"
#include "support/mail_text.h"
#include "support/peer_import.h"
#include "support/post_data.h"
#include "support/sqlite_peer.h"
#include "util/date.h"
#include "util/fingerprint.h"
#include "util/text.h"

namespace fs = std::filesystem;
using namespace tarabuk;
using namespace tarabuk::bench;

namespace {

// ---------------------------------------------------------------- data sets

struct Sets {
  // Written once by Data() and then only read, so the engine, the peer and the plain read all work
  // on the same bytes.
  fs::path exportFile;
  std::uint64_t exportBytes = 0;
  std::vector<std::string> replyPrefixes;  // the default settings' ones
  std::vector<ImportedPost> parsed;        // what the import stores, read once
  fs::path engineFull;                     // tables holding every post of the export
  fs::path sqliteFull;                     // the peer database holding them
};

// One path for both users of the settings: Data() takes the reply prefixes from it and
// engineImport loads it again, so the peer and the engine strip subjects by the same list.
fs::path settingsFile() { return Scratch() / "Tarabuk.ini"; }

// One complete import with settings and helper objects of its own. The caller opens the tables
// beforehand and closes them afterwards, which lets engineRun measure the closing apart from the
// import.
TextImportResult engineImport(TableCursor& unsorted, const fs::path& file) {
  SettingsModel settings(settingsFile(), Scratch());
  settings.reload();
  YesMessages messages;
  QuietProgress progress;
  TextImport import(unsorted, settings, messages, progress);
  const TextImportResult r = import.run({file});
  // Flushing inside this function puts the writing of buffered rows into the measured time, as the
  // peer's commit is in its own.
  unsorted.flush();
  return r;
}

// After an import, stored and duplicates add up to the number of posts the reader delivered.
// textBytes covers the stored ones only.
struct PeerCounts {
  int stored = 0, duplicates = 0;
  std::uint64_t textBytes = 0;
};

// The peer's import of the file: the same reader, the duplicate test on the
// key's rows before the body is decoded, the body decoded only where the
// test needs its fingerprint or the post is stored.
PeerCounts peerImportFile(SqlDatabase& db, const Sets& s) {
  PeerCounts n;
  PeerImport imp(db);
  ReadTextExport(s.exportFile, s.replyPrefixes, [&](ImportedPost& post, const RawBody& raw) {
    const PeerRow r = PeerRowOf(post);
    const PeerImport::Verdict verdict = imp.check(r);
    if (verdict == PeerImport::Verdict::Stored) {
      ++n.duplicates;
      return;
    }
    const std::string sprava = FinishBody(raw);
    const std::string fingerprint = TextFingerprint(sprava);
    if (verdict == PeerImport::Verdict::NeedsText && imp.hasFingerprint(fingerprint)) {
      ++n.duplicates;
      return;
    }
    imp.store(r, sprava, fingerprint);
    n.textBytes += sprava.size();
    ++n.stored;
  });
  imp.commit();
  return n;
}

const Sets& Data() {
  static const Sets sets = [] {
    Sets s;
    auto t = SteadyClock::now();
    const BenchData data = MakeBenchData(Scaled(25000), Scaled(25000), 0);
    s.exportFile = Scratch() / "export.txt";
    s.exportBytes = WriteTextExport(s.exportFile, data.posts);
    Note(FormatText("export: %.0f posts, %.1f MB, made in %.1f s", static_cast<double>(data.posts.size()),
              s.exportBytes / 1e6, SecondsSince(t)));
    {
      SettingsModel settings(settingsFile(), Scratch());
      settings.reload();
      s.replyPrefixes = settings.replyPrefixes;
    }
    int withMessageId = 0;
    ReadTextExport(s.exportFile, s.replyPrefixes, [&](ImportedPost& post, const RawBody& raw) {
      post.text = FinishBody(raw);
      if (!post.messageId.empty()) ++withMessageId;
      s.parsed.push_back(post);
    });
    Note(FormatText("posts read: %.0f, %.0f of them with a Message-ID", static_cast<double>(s.parsed.size()),
                    withMessageId));
    t = SteadyClock::now();
    s.engineFull = Scratch() / "engine-full";
    fs::create_directories(s.engineFull);
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, s.engineFull);
      const auto r = engineImport(unsorted, s.exportFile);
      Note(FormatText("engine tables for the duplicate runs: %.0f posts stored, %.0f duplicates, in %.1f s", r.stored,
                r.duplicates, SecondsSince(t)));
    }
    t = SteadyClock::now();
    s.sqliteFull = Scratch() / "peer-full.sqlite";
    {
      auto db = NewPeerDatabase(s.sqliteFull);
      const PeerCounts n = peerImportFile(*db, s);
      db->exec("ANALYZE");
      Note(FormatText("peer database for the duplicate runs: %.0f posts stored, %.0f duplicates, in %.1f s", n.stored,
                n.duplicates, SecondsSince(t)));
    }
    return s;
  }();
  return sets;
}

// ------------------------------------------------------------------ engine

// indexed: the tables have a text index, as they do after their first
// search, so the import's end brings it up to date as well.
void engineRun(benchmark::State& state, bool intoFull, bool indexed = false) {
  const auto& s = Data();
  const fs::path dir = Scratch() / "engine-run";
  TextImportResult r;
  double closeSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (intoFull) {
      CopyFolder(s.engineFull, dir);
    } else {
      std::error_code ec;
      fs::remove_all(dir, ec);
      fs::create_directories(dir);
    }
    auto sorted = std::make_unique<TableCursor>(SortedTableDef());
    auto unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    OpenPostTables(*sorted, *unsorted, dir);
    if (indexed) unsorted->table()->textIndex().candidateRows({{TextColumn::Body, "XYZ"}});
    state.ResumeTiming();
    r = engineImport(*unsorted, s.exportFile);
    // The close is waited for as well: it writes the production index.
    const auto t = SteadyClock::now();
    unsorted.reset();
    sorted.reset();
    closeSeconds += SecondsSince(t);
  }
  state.counters["stored"] = r.stored;
  state.counters["duplicates"] = r.duplicates;
  state.counters["close_s"] = closeSeconds / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(s.exportBytes) * state.iterations());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The import's storing alone: the posts already read, the same duplicate test
// and store calls, into empty tables or into tables that hold them all.
void engineStoreOnly(benchmark::State& state, bool intoFull) {
  const auto& s = Data();
  const fs::path dir = Scratch() / "engine-store";
  int stored = 0, duplicates = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (intoFull) {
      CopyFolder(s.engineFull, dir);
    } else {
      std::error_code ec;
      fs::remove_all(dir, ec);
      fs::create_directories(dir);
    }
    auto sorted = std::make_unique<TableCursor>(SortedTableDef());
    auto unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    OpenPostTables(*sorted, *unsorted, dir);
    stored = duplicates = 0;
    state.ResumeTiming();
    DuplicateTest test(*unsorted);
    {
      WriteHold hold{{unsorted.get()}, WriteHold::Kept{.newRowsStandAlone = true}};
      for (const auto& p : s.parsed) {
        hold.yieldLock();
        if (IsAlreadyStored(test, p)) {
          ++duplicates;
          continue;
        }
        StorePost(*unsorted, p);
        ++stored;
      }
      hold.finish();
    }
    unsorted->setFiltered(false);
    unsorted->flush();
    state.PauseTiming();
    unsorted.reset();
    sorted.reset();
    state.ResumeTiming();
  }
  state.counters["stored"] = stored;
  state.counters["duplicates"] = duplicates;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The reading the import does before it stores anything: lines, headers,
// and (for a post it stores) the body decoded.
void readExport(benchmark::State& state, bool decodeBodies) {
  const auto& s = Data();
  std::uint64_t bytes = 0;
  int posts = 0;
  for (auto _ : state) {
    bytes = 0;
    posts = 0;
    ReadTextExport(s.exportFile, s.replyPrefixes, [&](ImportedPost& p, const RawBody& raw) {
      // The text_MB counter depends on the mode: decoded body bytes in one, raw body plus subject
      // bytes in the other. Adding up sizes also makes use of what the reader delivers.
      bytes += decodeBodies ? FinishBody(raw).size() : raw.text.size() + p.subject.size();
      ++posts;
    });
  }
  state.counters["posts"] = posts;
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
}

// The baseline for the ratios: the export's bytes brought into memory, with no lines split and
// nothing parsed.
void readFileOnce(benchmark::State& state) {
  const auto& s = Data();
  std::vector<char> buffer;
  std::size_t n = 0;
  for (auto _ : state) {
    n = ReadWholeFile(s.exportFile, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["MB"] = static_cast<double>(n) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(n) * state.iterations());
}

// The floor of storing the posts: the bytes of the tables an import into
// empty ones leaves (the three files of the unsorted table) written anew in
// large pieces and made durable.
void writeTablesOnce(benchmark::State& state) {
  const auto& s = Data();
  std::vector<std::vector<char>> contents;
  for (const auto& f : FilesWithExtensions(s.engineFull, {".dbf", ".dbt", ".mdx"}))
    if (UpperCaseCE(f.stem().string()) == "NEZARADENE") ReadWholeFile(f, contents.emplace_back());
  const fs::path dir = Scratch() / "write-once";
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    state.ResumeTiming();
    bytes = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) bytes += WriteFileDurably(dir / std::to_string(i), contents[i]);
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// -------------------------------------------------------------------- peer

void peerRun(benchmark::State& state, bool intoFull) {
  const auto& s = Data();
  const fs::path file = Scratch() / "peer-run.sqlite";
  PeerCounts n;
  double closeSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SqlDatabase> db;
    if (intoFull) {
      db = PeerDatabaseCopy(s.sqliteFull, file);
    } else {
      db = NewPeerDatabase(file);
    }
    state.ResumeTiming();
    n = peerImportFile(*db, s);
    const auto t = SteadyClock::now();
    db.reset();  // checkpoints the write-ahead log into the database
    closeSeconds += SecondsSince(t);
  }
  state.counters["stored"] = n.stored;
  state.counters["duplicates"] = n.duplicates;
  state.counters["close_s"] = closeSeconds / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(s.exportBytes) * state.iterations());
  RemovePeerDatabase(file);
}

void peerStoreOnly(benchmark::State& state, bool intoFull) {
  const auto& s = Data();
  const fs::path file = Scratch() / "peer-store.sqlite";
  int stored = 0, duplicates = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SqlDatabase> db;
    if (intoFull) {
      db = PeerDatabaseCopy(s.sqliteFull, file);
    } else {
      db = NewPeerDatabase(file);
    }
    stored = duplicates = 0;
    state.ResumeTiming();
    {
      PeerImport imp(*db);
      std::string fingerprint;
      for (const auto& p : s.parsed) {
        const PeerRow r = PeerRowOf(p);
        if (imp.isStored(r, p.text, fingerprint)) {
          ++duplicates;
          continue;
        }
        imp.store(r, p.text, fingerprint.empty() ? TextFingerprint(p.text) : fingerprint);
        ++stored;
      }
      imp.commit();
    }
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.counters["stored"] = stored;
  state.counters["duplicates"] = duplicates;
  RemovePeerDatabase(file);
}

void registerAll(std::vector<RatioPair>& pairs) {
  AddRun("import/read_file_once", readFileOnce, 5);
  AddRun("import/read_headers_and_lines", [](auto& st) { readExport(st, false); }, 2);
  AddRun("import/read_and_decode", [](auto& st) { readExport(st, true); }, 2);
  AddRun("import/write_tables_once", writeTablesOnce, 3);
  AddRun("import/engine_empty", [](auto& st) { engineRun(st, false); }, 2);
  AddRun("import/sqlite_empty", [](auto& st) { peerRun(st, false); }, 2);
  AddRun("import/engine_empty_text_index", [](auto& st) { engineRun(st, false, true); }, 2);
  AddRun("import/engine_all_duplicates", [](auto& st) { engineRun(st, true); }, 2);
  AddRun("import/sqlite_all_duplicates", [](auto& st) { peerRun(st, true); }, 2);
  AddRun("import/engine_store_only_empty", [](auto& st) { engineStoreOnly(st, false); }, 2);
  AddRun("import/sqlite_store_only_empty", [](auto& st) { peerStoreOnly(st, false); }, 2);
  AddRun("import/engine_store_only_all_duplicates", [](auto& st) { engineStoreOnly(st, true); }, 2);
  AddRun("import/sqlite_store_only_all_duplicates", [](auto& st) { peerStoreOnly(st, true); }, 2);

  pairs = {
      {"import into empty tables", "import/engine_empty", "import/read_file_once", "read file once"},
      {"import into empty tables", "import/engine_empty", "import/write_tables_once", "write + sync tables"},
      {"import into empty tables", "import/engine_empty", "import/sqlite_empty", "SQLite"},
      {"import into empty tables with a text index", "import/engine_empty_text_index", "import/sqlite_empty",
       "SQLite"},
      {"import into empty tables with a text index", "import/engine_empty_text_index", "import/engine_empty",
       "without the index"},
      {"import, every post a duplicate", "import/engine_all_duplicates", "import/read_file_once", "read file once"},
      {"import, every post a duplicate", "import/engine_all_duplicates", "import/sqlite_all_duplicates", "SQLite"},
      {"reading lines and headers alone", "import/read_headers_and_lines", "import/read_file_once",
       "read file once"},
      {"reading, bodies decoded too (no storing)", "import/read_and_decode", "import/read_file_once",
       "read file once"},
      {"storing alone (posts already read), empty tables", "import/engine_store_only_empty",
       "import/write_tables_once", "write + sync tables"},
      {"storing alone (posts already read), empty tables", "import/engine_store_only_empty",
       "import/sqlite_store_only_empty", "SQLite"},
      {"duplicate tests alone (posts already read), all stored", "import/engine_store_only_all_duplicates",
       "import/sqlite_store_only_all_duplicates", "SQLite"},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Empty until registerAll fills it. Both callbacks capture it by reference, so the one that
  // prints the ratios sees the filled list.
  std::vector<RatioPair> pairs;
  RatioReporter reporter;
  return RunBenchmarkProgram(
      argc, argv, "bench_import", reporter, [&] { registerAll(pairs); }, [&] { PrintRatios(reporter, pairs); });
}
