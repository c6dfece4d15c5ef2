// The sorting run beside SQLite doing the same queries, on 100 000 unsorted
// posts of about 2 KB: half questions, half replies whose subject is "RE: "
// and a question's subject, dated within ten days of it; 30 rules of five
// subject and five body keywords each, "update everything" set. The
// questions pass (which rule takes each question, then moving the taken ones
// into discussions) and the reply pass (each discussion's replies appended
// and marked attached) are timed apart as well as together. Every post has a
// Message-ID; half of the replies name their question by In-Reply-To and
// References, and a fifth of those (a tenth of all replies) carry a subject
// their writer changed, which only the header joins. The reply pass joins
// those by the header first, then the rest by subject; SQLite does the same
// joins by an indexed Message-ID column. Set TARABUK_BENCH_SCALE to a
// percentage to run on less data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discussions/discussion_text.h"
#include "discussions/sorting_run.h"
#include "import/thread_headers.h"
#include "store/record_number.h"
#include "settings/comma_text.h"
#include "store/post_tables.h"
#include "settings/settings_model.h"
#include "store/table.h"
#include "store/table_cursor.h"
#include "support/bench_files.h"
#include "support/bench_report.h"
#include "support/bench_ui.h"
#include "support/engine_posts.h"
#include "support/post_data.h"
#include "support/sqlite_peer.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/fingerprint.h"
#include "util/text.h"

namespace fs = std::filesystem;
using namespace tarabuk;
using namespace tarabuk::bench;

namespace {

// ------------------------------------------------------------------- rules

struct Rule {
  std::vector<std::string> subject, body;  // Windows-1250, as written in the settings
  // The tree folder that a question taken by this rule goes to. The peer cuts it to 20 bytes and
  // trims it before storing.
  std::string folder;
};

// More rules than the 24 stems, so rules 24 to 29 repeat the subject stems of rules 0 to 5. The
// peer gives a question to the first rule that matches, so a repeated stem there wins nothing new.
constexpr int kRules = 30;

// Subject keywords: word stems of the subjects' topics (24 of the 40, so
// some questions match no subject keyword) and product names that never
// occur. Body keywords: two-word phrases of the texts' words, which a text
// holds now and then, and again names that never occur, so that a question
// no rule takes is searched for every keyword.
std::vector<Rule> Rules(const std::vector<std::string>& folders) {
  const char* const stems[] = {"tlačiar", "ovládač", "sieťov",  "zálohov", "pošt",     "outlook",
                               "windows", "modem",   "router",  "zvukov",  "grafick",  "disku",
                               "klávesn", "myši",    "monitor", "skener",  "antivír",  "firewall",
                               "databáz", "účtovn",  "tabuľk",  "fontov",  "diakrit",  "kódovan"};
  const char* const never[] = {"Ubuntu",  "Android", "iPhone",    "tablet", "Bluetooth", "Raspberry",
                               "Arduino", "Kindle",  "PlayStation", "smartfón", "Chromebook"};
  const char* const verbs[] = {"nefunguje", "spadne",      "zamrzne",     "ukazuje", "píše",
                               "nainštaloval", "odinštaloval", "reštartoval", "spustil", "skúsil"};
  const char* const objects[] = {"počítač", "program", "súbor",  "tlačiareň", "obrazovka", "správa", "pošta",
                                 "sieť",    "nastavenie", "chyba", "hlásenie", "okno", "disk", "pamäť",
                                 "verzia",  "ovládač", "stránka", "internet", "heslo", "účet"};
  std::vector<Rule> rules;
  for (int k = 0; k < kRules; ++k) {
    Rule r;
    // Fixed steps through the arrays give each rule a different mix without random numbers, so
    // runs can be compared. For k = 20 the stems are 20 and 3 (27 mod 24) and the names are 9, 1
    // and 3, the last followed by " 20". The number keeps that keyword distinct though the names
    // repeat after 11 rules.
    r.subject = {W(stems[k % 24]), W(stems[(k + 7) % 24]), W(never[k % 11]), W(never[(k + 3) % 11]),
                 W(never[(k + 5) % 11]) + " " + std::to_string(k)};
    // Verbs repeat after 10 rules and objects after 20, so rule 20 has the same two phrases as
    // rule 0: entries 0 and 0, then 3 and 7.
    r.body = {W(verbs[k % 10]) + " " + W(objects[k % 20]), W(verbs[(k + 3) % 10]) + " " + W(objects[(k + 7) % 20]),
              W(never[(k + 1) % 11]), W(never[(k + 6) % 11]) + " " + std::to_string(k), W("Windows 11")};
    // The folder list must not be empty, as its size is the divisor here.
    r.folder = folders[static_cast<std::size_t>(k) % folders.size()];
    rules.push_back(std::move(r));
  }
  return rules;
}

// Writes the rules in the form of the settings file that the engine reads, so that both sides work
// from the same keywords. The count comes first, then four keys per rule numbered from 1: rule 0
// gives "1=", "Nadpis 1=", "Telo 1=" and "TreeView 1=".
std::string SettingsText(const std::vector<Rule>& rules) {
  std::string ini = W("[Pravidlá]\r\nPočet=") + std::to_string(rules.size()) + "\r\n";
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    ini += n + "=" + W("Pravidlo ") + n + "\r\n";
    ini += "Nadpis " + n + "=" + SetCommaText(rules[i].subject) + "\r\n";
    ini += "Telo " + n + "=" + SetCommaText(rules[i].body) + "\r\n";
    ini += "TreeView " + n + "=" + rules[i].folder + "\r\n";
  }
  ini += W("[Aktualizácia diskusií]\r\nvšetko=1\r\n");
  return ini;
}

// Opens in binary mode so that the \r\n pairs and the Windows-1250 bytes reach the file unchanged.
// An existing file is replaced, and one that cannot be opened throws.
void writeBytes(const fs::path& file, const std::string& bytes) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + file.string());
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// ---------------------------------------------------------------- data sets

std::string cut40(std::string s) {
  if (s.size() > 40) s.resize(40);
  return TrimRight(s);
}

// The thread headers of the posts, as the imports keep them: each post's
// Message-ID hash, and the hashes of the posts a reply answers.
struct Threads {
  std::vector<std::string> id, answered;
  int withHeaders = 0, changedSubjects = 0;
};

Threads AddThreads(std::vector<BenchPost>& posts) {
  Threads t;
  const auto messageId = [](std::size_t i) { return "<p" + std::to_string(i) + "@konferencia.sk>"; };
  t.id.resize(posts.size());
  t.answered.resize(posts.size());
  int replies = 0;
  for (std::size_t i = 0; i < posts.size(); ++i) {
    t.id[i] = MessageIdHash(messageId(i));
    BenchPost& p = posts[i];
    if (p.answers < 0 || replies++ % 2 != 0) continue;
    const std::string asked = messageId(static_cast<std::size_t>(p.answers));
    t.answered[i] = AnsweredPostsField(asked, asked);
    ++t.withHeaders;
    if (t.withHeaders % 5 == 0) {
      p.vec = cut40(W("RE: (vyriešené) ") + posts[static_cast<std::size_t>(p.answers)].vec);
      ++t.changedSubjects;
    }
  }
  return t;
}

void WriteThreadedTables(const fs::path& folder, const std::vector<BenchPost>& posts, const Threads& t) {
  fs::create_directories(folder);
  TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
  OpenPostTables(sorted, unsorted, folder);
  unsorted.setFiltered(false);
  for (std::size_t i = 0; i < posts.size(); ++i) {
    const BenchPost& p = posts[i];
    unsorted.insert();
    unsorted.setFieldText("OD", p.od);
    unsorted.setFieldText("REPLY_TO", p.replyTo);
    unsorted.setFieldDate("DATUM", p.datum);
    unsorted.setFieldText("VEC", p.vec);
    unsorted.setFieldText("SPRAVA", p.sprava);
    unsorted.setFieldText(kMessageIdField, t.id[i]);
    unsorted.setFieldText(kAnsweredField, t.answered[i]);
    PostWithRecordNumber(unsorted, "EVCIS");
  }
  unsorted.flush();
}

struct Sets {
  std::vector<Rule> rules;
  std::string settings;  // the settings file's bytes
  fs::path engineMaster;  // both tables, the unsorted one holding the posts
  // A closed database with the posts loaded and no discussions yet; peerRun copies it for each
  // iteration.
  fs::path sqliteMaster;
  int posts = 0;
};

const Sets& Data() {
  static const Sets sets = [] {
    Sets s;
    auto t = SteadyClock::now();
    BenchData data = MakeBenchData(Scaled(50000), Scaled(50000), 0);
    const Threads threads = AddThreads(data.posts);
    s.posts = static_cast<int>(data.posts.size());
    s.rules = Rules(data.folders);
    s.settings = SettingsText(s.rules);
    Note(FormatText("data: %.0f posts (%.0f MB of text), made in %.1f s", s.posts, data.postTextBytes / 1e6,
              SecondsSince(t)));
    Note(FormatText("replies with thread headers: %.0f, of them with a changed subject: %.0f", threads.withHeaders,
                    threads.changedSubjects));
    t = SteadyClock::now();
    s.engineMaster = Scratch() / "engine-master";
    WriteThreadedTables(s.engineMaster, data.posts, threads);
    Note(FormatText("engine tables written in %.1f s", SecondsSince(t)));
    t = SteadyClock::now();
    s.sqliteMaster = Scratch() / "peer-master.sqlite";
    {
      SqlDatabase db(s.sqliteMaster, true);
      db.exec("PRAGMA journal_mode=WAL");
      db.exec(kUnsortedSchema);
      db.exec(kSortedSchema);
      db.exec("ALTER TABLE nezaradene ADD COLUMN id_spravy TEXT");
      db.exec("ALTER TABLE nezaradene ADD COLUMN odpoved_na TEXT");
      db.exec("ALTER TABLE nezaradene ADD COLUMN v_diskusii INTEGER");
      db.exec("BEGIN");
      {
        SqlStatement ins(db.handle(), "INSERT INTO nezaradene(od, reply_to, datum, vec, sprava, evcis, id_spravy, "
                                      "odpoved_na) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        std::int64_t n = 0;
        for (std::size_t i = 0; i < data.posts.size(); ++i) {
          const auto& p = data.posts[i];
          ins.bind(1, p.od).bind(2, p.replyTo).bind(3, static_cast<std::int64_t>(p.datum.dayNumber()));
          ins.bind(4, p.vec).bind(5, p.sprava).bind(6, static_cast<double>(++n));
          ins.bind(7, threads.id[i]).bind(8, threads.answered[i]);
          ins.step();
          ins.reset();
        }
      }
      db.exec("COMMIT");
      // What the reply query needs: the subject, then the day; and the
      // Message-ID that a reply's header names.
      db.exec("CREATE INDEX nezaradene_reply ON nezaradene(vec, datum)");
      db.exec("CREATE INDEX nezaradene_id ON nezaradene(id_spravy)");
      db.exec("ANALYZE");
      db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    Note(FormatText("SQLite database written in %.1f s: %.1f MB", SecondsSince(t), fs::file_size(s.sqliteMaster) / 1e6));
    return s;
  }();
  return sets;
}

// What one run leaves to note beside its time.
struct Outcome {
  // The counts and the text size describe a single run, while the times below are added up over
  // the iterations.
  int discussions = 0, replies = 0;
  std::uint64_t discussionTextBytes = 0;
  // In seconds. Matching and moving are parts of the question pass, not additions to it.
  double matching = 0, moving = 0, questionPass = 0, replyPass = 0;
};

// Divides the times by the number of iterations and leaves the counts alone, since each iteration
// sorts the same data. Reply passes of 3.0 s and 3.4 s in two iterations come out as 3.2.
void countersOf(benchmark::State& state, const Outcome& o, double iterations) {
  state.counters["discussions"] = o.discussions;
  state.counters["replies"] = o.replies;
  state.counters["disc_text_MB"] = static_cast<double>(o.discussionTextBytes) / 1e6;
  state.counters["rule_match_s"] = o.matching / iterations;
  state.counters["move_s"] = o.moving / iterations;
  state.counters["question_pass_s"] = o.questionPass / iterations;
  state.counters["reply_pass_s"] = o.replyPass / iterations;
}

// ------------------------------------------------------------------ engine

// Notes when the run reaches each stage, from what it asks the panel to draw.
class StageClock : public ProgressPanel {
public:
  // The caption is how the two passes are told apart, so it must equal, byte for byte, the one the
  // sorting run sets for its reply pass. With another text, repaints of the reply pass would be
  // taken for those of the question pass.
  explicit StageClock(int rules) : rules_(rules), replyCaption_(W("K diskusiam sa priraďujú príspevky...")) {}
  void repaint(ProgressPart part) override {
    // Read before the comparisons, so that their cost stays out of the stamp.
    const auto now = SteadyClock::now();
    const bool replies = caption == replyCaption_;
    if (part == ProgressPart::Panel && !replies && !started) started = now;
    // The first label of the rules loop: every question's rule is known.
    if (part == ProgressPart::Label && !replies && !matched) matched = now;
    // The last rule's walk over the questions.
    if (part == ProgressPart::ItemBar && !replies && overall.position == rules_) moved = now;
  }
  // Empty until the stage is reached, which lets engineRun tell a run that stopped early from a
  // complete one.
  std::optional<SteadyClock::time_point> started, matched, moved;

private:
  int rules_;
  std::string replyCaption_;
};

double secondsBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Turns the cursor's filter off and leaves it off, and ends with the cursor past the last record,
// so it belongs after the timed part.
std::uint64_t sortedTextBytes(TableCursor& sorted) {
  std::uint64_t n = 0;
  sorted.setFiltered(false);
  for (sorted.first(); !sorted.eof(); sorted.next()) n += sorted.fieldText("SPRAVA").size();
  return n;
}

// Holds the tables as the engine's sorting run left them. engineRun fills it, and openAfterRun and
// readAfterRun take it as their input.
const fs::path& AfterRunMaster() {
  static const fs::path dir = Scratch() / "after-run-master";
  return dir;
}

// indexed: both tables have a text index, as after their first search, so
// the run's end brings the indexes up to date as well.
void engineRun(benchmark::State& state, bool indexed) {
  const Sets& s = Data();
  const fs::path dir = Scratch() / (indexed ? "engine-run-indexed" : "engine-run");
  Outcome total, last;
  double closeSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CopyFolder(s.engineMaster, dir);
    writeBytes(dir / "Tarabuk.ini", s.settings);
    auto sorted = std::make_unique<TableCursor>(SortedTableDef());
    auto unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    OpenPostTables(*sorted, *unsorted, dir);
    if (indexed)
      for (TableCursor* t : {sorted.get(), unsorted.get()}) t->table()->textIndex().candidateRows({{TextColumn::Body, "XYZ"}});
    SettingsModel settings(dir / "Tarabuk.ini", dir);
    YesMessages messages;
    StageClock stages(static_cast<int>(s.rules.size()));
    SortingRun run(*sorted, *unsorted, settings, messages, stages);
    state.ResumeTiming();
    const auto start = SteadyClock::now();
    const SortingRunResult r = run.run();
    const auto end = SteadyClock::now();
    state.PauseTiming();
    if (!r.completed || !stages.started || !stages.matched || !stages.moved) {
      state.SkipWithError(("the sorting run stopped early: " + messages.last).c_str());
      break;
    }
    last.discussions = r.discussionsCreated;
    last.replies = r.repliesAttached;
    total.matching += secondsBetween(*stages.started, *stages.matched);
    total.moving += secondsBetween(*stages.matched, *stages.moved);
    total.questionPass += secondsBetween(start, *stages.moved);
    total.replyPass += secondsBetween(*stages.moved, end);
    last.discussionTextBytes = sortedTextBytes(*sorted);
    const auto t = SteadyClock::now();
    unsorted.reset();
    sorted.reset();
    closeSeconds += SecondsSince(t);
    state.ResumeTiming();
  }
  total.discussions = last.discussions;
  total.replies = last.replies;
  total.discussionTextBytes = last.discussionTextBytes;
  countersOf(state, total, static_cast<double>(state.iterations()));
  state.counters["close_s"] = closeSeconds / static_cast<double>(state.iterations());
  // What the run left is what the user's next start opens.
  if (!indexed && fs::exists(dir)) CopyFolder(dir, AfterRunMaster());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The first start after a large sorting run: the start-up opening packs the
// sorted table's memo file, which every appended reply grew.
std::uint64_t memoBytes(const fs::path& dir) {
  std::uint64_t n = 0;
  // The search is held to position 0, which makes it a test of the name's start: "nezaradene.dbt"
  // contains the word but begins with "ne" and is not counted.
  for (const auto& f : FilesWithExtensions(dir, {".dbt"}))
    if (f.filename().string().rfind("zaradene", 0) == 0) n += fs::file_size(f);
  return n;
}

// Times OpenPostTables alone, on a new copy for each iteration, because packing changes the files
// and a second opening would find little left to do.
void openAfterRun(benchmark::State& state) {
  const fs::path dir = Scratch() / "after-run";
  // The folder is absent when the engine's run was not among the benchmarks chosen, or has not run
  // yet.
  if (!fs::exists(AfterRunMaster())) {
    state.SkipWithError("no tables left by the engine's sorting run");
    return;
  }
  std::uint64_t before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CopyFolder(AfterRunMaster(), dir);
    before = memoBytes(dir);
    auto sorted = std::make_unique<TableCursor>(SortedTableDef());
    auto unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    state.ResumeTiming();
    OpenPostTables(*sorted, *unsorted, dir);
    state.PauseTiming();
    // Measured with the tables still open, right after the opening, so the difference from the
    // size before is the opening's own work.
    after = memoBytes(dir);
    state.counters["discussions"] = sorted->recordCount();
    sorted.reset();
    unsorted.reset();
    state.ResumeTiming();
  }
  state.counters["sorted_memo_before_MB"] = static_cast<double>(before) / 1e6;
  state.counters["sorted_memo_after_MB"] = static_cast<double>(after) / 1e6;
}

// The floor: the six files read once.
void readAfterRun(benchmark::State& state) {
  // Listed once, outside the timed loop, so that the loop measures reading and not the directory
  // walk. Two tables with three files each make the six.
  const auto files = FilesWithExtensions(AfterRunMaster(), {".dbf", ".dbt", ".mdx"});
  std::vector<char> buffer;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Set back for each iteration, so that MB is the size of one reading.
    bytes = 0;
    for (const auto& f : files) bytes += ReadWholeFile(f, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// -------------------------------------------------------------------- peer

bool containsAny(const std::string& upperText, const std::vector<std::string>& upperKeywords) {
  // Expects both sides in upper case already. Empty keywords are passed over because find would
  // report one at position 0 of any text, and the rule would then take every question.
  for (const auto& k : upperKeywords)
    if (!k.empty() && upperText.find(k) != std::string::npos) return true;
  return false;
}

std::vector<std::string> upperAll(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(UpperCaseCE(w));
  return out;
}

Outcome peerSort(SqlDatabase& db, const Sets& s, std::string& plan) {
  Outcome o;
  std::vector<std::vector<std::string>> subjectKeys, bodyKeys;
  for (const auto& r : s.rules) {
    subjectKeys.push_back(upperAll(r.subject));
    bodyKeys.push_back(upperAll(r.body));
  }
  const auto start = SteadyClock::now();
  db.exec("BEGIN");

  // Questions pass: the first rule whose keywords a question's upper-cased
  // subject or text holds, then the taken questions moved rule by rule.
  std::vector<std::vector<std::int64_t>> taken(s.rules.size());
  SqlStatement byId(db.handle(), "SELECT rowid, reply_to, v_diskusii FROM nezaradene WHERE id_spravy = ?1");
  // The posts a post's header names, nearest first: row, attached, discussion.
  struct Named {
    std::int64_t row;
    bool attached;
    std::int64_t discussion;
  };
  const auto named = [&](const std::string& answered) {
    std::vector<Named> out;
    for (const std::string_view h : AnsweredHashes(answered)) {
      byId.bind(1, h);  // answered outlives the step
      while (byId.step()) out.push_back({byId.integer(0), byId.text(1) == "*", byId.integer(2)});
      byId.reset();
    }
    return out;
  };
  {
    SqlStatement q(db.handle(),
                   "SELECT rowid, vec, sprava, odpoved_na FROM nezaradene WHERE substr(vec, 1, 4) COLLATE CP1250_CI "
                   "<> 'RE: ' AND reply_to <> '*' ORDER BY rowid");
    while (q.step()) {
      // A post that answers a known post is no new question.
      if (const std::string answered(q.text(3)); !answered.empty() && !named(answered).empty()) continue;
      const std::string subject = UpperCaseCE(q.text(1));
      std::optional<std::string> body;
      for (std::size_t k = 0; k < s.rules.size(); ++k) {
        bool hit = containsAny(subject, subjectKeys[k]);
        if (!hit && !bodyKeys[k].empty()) {
          if (!body) body = UpperCaseCE(q.text(2));
          hit = containsAny(*body, bodyKeys[k]);
        }
        if (hit) {
          taken[k].push_back(q.integer(0));
          break;
        }
      }
    }
  }
  const auto matched = SteadyClock::now();
  {
    SqlStatement move(db.handle(),
                      "INSERT INTO zaradene(od, reply_to, datum, vec, sprava, diskusia) "
                      "SELECT od, reply_to, datum, vec, sprava, ?2 FROM nezaradene WHERE rowid = ?1");
    SqlStatement number(db.handle(), "UPDATE zaradene SET evcis = ?1 WHERE rowid = ?2");
    SqlStatement attach(db.handle(),
                        "UPDATE nezaradene SET reply_to = '*', sprava = '', v_diskusii = ?2 WHERE rowid = ?1");
    for (std::size_t k = 0; k < s.rules.size(); ++k) {
      const std::string folder = TrimRight(s.rules[k].folder.substr(0, 20));
      for (const std::int64_t row : taken[k]) {
        move.bind(1, row).bind(2, folder);
        move.step();
        move.reset();
        const std::int64_t d = sqlite3_last_insert_rowid(db.handle());
        number.bind(1, static_cast<double>(d)).bind(2, d);
        number.step();
        number.reset();
        attach.bind(1, row).bind(2, d);
        attach.step();
        attach.reset();
        ++o.discussions;
      }
    }
  }
  const auto moved = SteadyClock::now();

  // Reply pass: every discussion in date order; its unattached replies
  // within ten days appended to its text and marked attached.
  const char* replySql =
      "SELECT rowid, od, reply_to, sprava FROM nezaradene WHERE vec IN (?1, ?2) AND datum BETWEEN ?3 AND ?4 "
      "AND reply_to <> '*' ORDER BY datum, vec COLLATE SK, rowid";
  plan = db.plan(replySql);
  {
    struct Discussion {
      std::int64_t row;
      std::string vec;
      std::int64_t day;
    };
    std::vector<Discussion> discussions;
    {
      SqlStatement all(db.handle(), "SELECT rowid, vec, datum FROM zaradene ORDER BY datum, vec COLLATE SK, rowid");
      while (all.step()) discussions.push_back({all.integer(0), std::string(all.text(1)), all.integer(2)});
    }
    SqlStatement replies(db.handle(), replySql);
    SqlStatement read(db.handle(), "SELECT sprava FROM zaradene WHERE rowid = ?1");
    SqlStatement write(db.handle(), "UPDATE zaradene SET sprava = ?1 WHERE rowid = ?2");
    SqlStatement attach(db.handle(),
                        "UPDATE nezaradene SET reply_to = '*', sprava = '', v_diskusii = ?2 WHERE rowid = ?1");
    // The header joins first: every unattached post that names a post in a
    // discussion goes to that discussion, the nearest named post deciding.
    {
      SqlStatement threaded(db.handle(),
                            "SELECT rowid, od, reply_to, sprava, odpoved_na FROM nezaradene WHERE reply_to <> '*' "
                            "AND odpoved_na <> '' ORDER BY datum, vec COLLATE SK, rowid");
      struct Joined {
        std::int64_t row, discussion;
        std::string od, replyTo, sprava;
      };
      std::vector<Joined> joined;
      while (threaded.step())
        for (const Named& n : named(std::string(threaded.text(4))))
          if (n.attached && n.discussion > 0) {
            joined.push_back({threaded.integer(0), n.discussion, std::string(threaded.text(1)),
                              std::string(threaded.text(2)), std::string(threaded.text(3))});
            break;
          }
      for (const auto& j : joined) {
        read.bind(1, j.discussion);
        std::string sprava = read.step() ? std::string(read.text(0)) : std::string();
        read.reset();
        sprava += ReplyBlock(j.od, j.replyTo, j.sprava);
        write.bind(1, sprava).bind(2, j.discussion);
        write.step();
        write.reset();
        attach.bind(1, j.row).bind(2, j.discussion);
        attach.step();
        attach.reset();
        ++o.replies;
      }
    }
    struct Reply {
      std::int64_t row;
      std::string od, replyTo, sprava;
    };
    std::vector<Reply> found;
    for (const auto& d : discussions) {
      const std::string subject = cut40("RE: " + d.vec);
      std::string other = subject;
      if (const auto colon = d.vec.find(':'); colon != std::string::npos)
        other = cut40("RE: " + Trim(std::string_view(d.vec).substr(colon + 1)));
      replies.bind(1, subject).bind(2, other).bind(3, d.day).bind(4, d.day + 10);
      found.clear();
      while (replies.step())
        found.push_back({replies.integer(0), std::string(replies.text(1)), std::string(replies.text(2)),
                         std::string(replies.text(3))});
      replies.reset();
      if (found.empty()) continue;
      read.bind(1, d.row);
      std::string sprava = read.step() ? std::string(read.text(0)) : std::string();
      read.reset();
      for (const auto& r : found) {
        sprava += ReplyBlock(r.od, r.replyTo, r.sprava);
        attach.bind(1, r.row).bind(2, d.row);
        attach.step();
        attach.reset();
        ++o.replies;
      }
      write.bind(1, sprava).bind(2, d.row);
      write.step();
      write.reset();
    }
  }
  db.exec("COMMIT");
  const auto end = SteadyClock::now();
  o.matching = secondsBetween(start, matched);
  o.moving = secondsBetween(matched, moved);
  o.questionPass = secondsBetween(start, moved);
  o.replyPass = secondsBetween(moved, end);
  return o;
}

// Carries the plan from peerRun to the summary. It stays empty when the peer did not run, and
// printPasses then leaves the plan out.
std::string& PeerPlan() {
  static std::string plan;
  return plan;
}

// The counterpart of engineRun: a new copy for each iteration, the sorting timed, and the counting
// and closing kept outside.
void peerRun(benchmark::State& state) {
  const Sets& s = Data();
  const fs::path file = Scratch() / "peer-run.sqlite";
  Outcome total;
  double closeSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    // The copy below throws if its target exists, and a log left from an earlier run must not lie
    // beside a new database. Files that are not there are no error, hence the error code.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
    fs::copy_file(s.sqliteMaster, file);
    auto db = std::make_unique<SqlDatabase>(file, false);
    db->exec("PRAGMA journal_mode=WAL");
    state.ResumeTiming();
    const Outcome o = peerSort(*db, s, PeerPlan());
    state.PauseTiming();
    // Counts are replaced and times added, as countersOf expects.
    total.discussions = o.discussions;
    total.replies = o.replies;
    total.matching += o.matching;
    total.moving += o.moving;
    total.questionPass += o.questionPass;
    total.replyPass += o.replyPass;
    {
      // The cast makes length count bytes, which is what the engine's figure counts; on text it
      // would count characters. The block ends the statement before the database is closed.
      SqlStatement bytes(db->handle(), "SELECT sum(length(CAST(sprava AS BLOB))) FROM zaradene");
      total.discussionTextBytes = bytes.step() ? static_cast<std::uint64_t>(bytes.integer(0)) : 0;
    }
    const auto t = SteadyClock::now();
    db.reset();  // checkpoints the write-ahead log into the database
    closeSeconds += SecondsSince(t);
    state.ResumeTiming();
  }
  countersOf(state, total, static_cast<double>(state.iterations()));
  state.counters["close_s"] = closeSeconds / static_cast<double>(state.iterations());
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
}

// Per-pass figures from the counters, for the summary.
class PassReporter : public RatioReporter {
public:
  // Keeps the pass counters of iteration runs that had no error, then hands the runs on to the
  // base class, which needs them for the ratios. A later run of the same name overwrites the
  // earlier values.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
        auto& c = counters_[r.run_name.function_name];
        for (const char* name : {"rule_match_s", "move_s", "question_pass_s", "reply_pass_s"})
          if (const auto it = r.counters.find(name); it != r.counters.end()) c[name] = it->second.value;
      }
    RatioReporter::ReportRuns(runs);
  }
  // Gives 0 for an unknown run or counter, which printPasses takes as not measured.
  double counter(const std::string& run, const std::string& name) const {
    const auto a = counters_.find(run);
    if (a == counters_.end()) return 0;
    const auto b = a->second.find(name);
    return b == a->second.end() ? 0 : b->second;
  }

private:
  std::map<std::string, std::map<std::string, double>> counters_;
};

void printPasses(const PassReporter& reporter) {
  const std::string ours = "sorting/engine", peer = "sorting/sqlite";
  std::printf("\n%-56s %12s %12s %-16s %9s\n", "pass", "ours ms", "peer ms", "peer", "ours/peer");
  const std::pair<const char*, const char*> passes[] = {
      {"questions pass: which rule takes each question", "rule_match_s"},
      {"questions pass: moving the taken questions", "move_s"},
      {"questions pass, whole", "question_pass_s"},
      {"reply pass, whole (with the final flush / commit)", "reply_pass_s"},
  };
  for (const auto& [label, name] : passes) {
    const double a = reporter.counter(ours, name), b = reporter.counter(peer, name);
    // Leaves out a pass that one side did not measure, which also keeps the division below from
    // meeting a zero.
    if (a <= 0 || b <= 0) continue;
    // Seconds become milliseconds. With 1.5 s for ours and 3 s for the peer the row shows 1500.0,
    // 3000.0 and 0.50, so a ratio below 1 means the engine was faster.
    std::printf("%-56s %12.1f %12.1f %-16s %9.2f\n", label, a * 1e3, b * 1e3, "SQLite", a / b);
  }
  if (!PeerPlan().empty()) std::printf("\nSQLite plan of the reply query:\n%s", PeerPlan().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  PassReporter reporter;
  return RunBenchmarkProgram(
      argc, argv, "bench_sorting", reporter,
      [] {
        AddRun("sorting/engine", [](benchmark::State& st) { engineRun(st, false); }, 2);
        AddRun("sorting/engine_text_index", [](benchmark::State& st) { engineRun(st, true); }, 2);
        AddRun("sorting/sqlite", peerRun, 2);
        AddRun("after_sort/open", openAfterRun, 3);
        AddRun("after_sort/read_files", readAfterRun, 3);
      },
      [&] {
        PrintRatios(reporter, {{"sorting run, both passes", "sorting/engine", "sorting/sqlite", "SQLite"},
                               {"sorting run, with text indexes", "sorting/engine_text_index", "sorting/sqlite",
                                "SQLite"},
                               {"first start-up open after the run", "after_sort/open", "after_sort/read_files",
                                "read 6 files"}});
        printPasses(reporter);
      });
}
