// The mbox import beside its yardsticks, on an archive of 50 000 messages of
// about 2 KB: the same reading (the same mbox reader and MIME reading) storing
// into SQLite in this process, with the same duplicate test (the peer); Python's
// standard mailbox and email packages reading the same file and storing the
// same fields in SQLite (run as a child process from this program); and
// GMime's bare parse of the file (the floor: every message's headers and MIME
// structure, nothing decoded, nothing stored). The archive mixes the forms a
// list's archive holds: 8-bit UTF-8, quoted-printable ISO-8859-2, base64
// UTF-8 and multipart/alternative bodies, encoded-word senders and subjects,
// the list's tag in every subject, a Message-ID on nine messages in ten. Also:
// the same import into tables that already hold every post (the duplicate
// test decides most by the Message-ID's hash before the text is decoded, the
// rest by the fingerprint of the decoded text), and from the gzip-compressed
// archive. Set TARABUK_BENCH_SCALE to a percentage to run on less data.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "import/charset_conversion.h"
#include "import/header_lines.h"
#include "import/mail_message.h"
#include "import/mbox_import.h"
#include "import/message_reader.h"
#include "import/post_record.h"
#include "settings/settings_model.h"
#include "store/post_tables.h"
#include "store/table_cursor.h"
#include "support/bench_files.h"
#include "support/bench_report.h"
#include "support/bench_ui.h"
#include "support/child_process.h"
#include "support/mail_text.h"
#include "support/peer_import.h"
#include "support/post_data.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/fingerprint.h"

#include <zlib.h>

namespace fs = std::filesystem;
using namespace tarabuk;
using namespace tarabuk::bench;

namespace {

// ------------------------------------------------------------ the archive

std::string base64(std::string_view in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t col = 0;
  // Three input bytes become four characters of six bits each. "Ma" has the bytes 77 and 97: the
  // indexes are 19, 22 and 4, the fourth place is padded, and the result is "TWE=".
  for (std::size_t i = 0; i < in.size(); i += 3) {
    const unsigned a = static_cast<unsigned char>(in[i]);
    // Bytes past the end count as zero, so they add no bits to the last real character. Whether
    // '=' is written is decided separately, by position.
    const unsigned b = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0;
    const unsigned c = i + 2 < in.size() ? static_cast<unsigned char>(in[i + 2]) : 0;
    out += k[a >> 2];
    out += k[((a & 3) << 4) | (b >> 4)];
    out += i + 1 < in.size() ? k[((b & 15) << 2) | (c >> 6)] : '=';
    out += i + 2 < in.size() ? k[c & 63] : '=';
    // 19 groups of four fill a line of 76 characters. Setting col to 0 also keeps the final test
    // from adding a second line end when the input ends exactly there, as 57 bytes do.
    if ((col += 4) >= 76) {
      out += '\n';
      col = 0;
    }
  }
  if (col) out += '\n';
  return out;
}

// Encodes byte by byte, so the charset of the input does not matter. Line feeds stay as real line
// ends, and one more is added at the end, which lets a multipart boundary follow on a line of its
// own.
std::string quotedPrintable(std::string_view in) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  std::size_t col = 0;
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += '\n';
      col = 0;
      continue;
    }
    std::string piece;
    // The equals sign is printable but has to be escaped, because it introduces an escape. Byte
    // 0xE1 becomes "=E1".
    if ((c >= 33 && c <= 126 && c != '=') || c == ' ') {
      piece = static_cast<char>(c);
    } else {
      piece = {'=', hex[c >> 4], hex[c & 15]};
    }
    // A piece is never split over two lines. At column 73 a three-character escape would reach 76,
    // so a soft break comes first; 75 characters plus the '=' of the break make the longest line
    // the encoding allows.
    if (col + piece.size() > 75) {
      out += "=\n";
      col = 0;
    }
    out += piece;
    col += piece.size();
  }
  return out + "\n";
}

bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Gives a header value in the base64 or the Q form, as q says. Pure ASCII, the empty string
// included, is returned unchanged, so names and subjects without accents stay readable in the
// archive.
std::string encodedWord(const std::string& utf8, bool q) {
  if (ascii(utf8)) return utf8;
  if (!q) {
    std::string b = base64(utf8);
    // base64 closes its last line with a line feed, which inside a header would end the field
    // before the closing "?=".
    if (!b.empty() && b.back() == '\n') b.pop_back();
    return "=?utf-8?b?" + b + "?=";
  }
  static const char* hex = "0123456789ABCDEF";
  std::string out = "=?utf-8?q?";
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    // A space becomes an underscore, and anything but letters and digits is escaped, so a real
    // underscore, '=' or '?' cannot be taken for part of the syntax. Setting bit 0x20 turns
    // capitals into small letters, so one range test covers both.
    if (c == ' ')
      out += '_';
    else if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
      out += static_cast<char>(c);
    else
      out += {'=', hex[c >> 4], hex[c & 15]};
  }
  return out + "?=";
}

// The body as its sender typed it: LF line ends, UTF-8.
std::string bodyText(const BenchPost& p) {
  const std::string utf8 = cp1250ToUtf8(p.sprava);
  std::string text;
  // A CR before an LF is dropped and a lone CR becomes an LF, also at the very end: "a\r\nb\rc"
  // turns into "a\nb\nc", and the return adds the closing line feed.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '\r')
      text += utf8[i];
    else if (i + 1 == utf8.size() || utf8[i + 1] != '\n')
      text += '\n';
  }
  return text.empty() || text.back() != '\n' ? text + "\n" : text;
}

std::string message(const BenchPost& p, std::size_t i) {
  const std::string name = cp1250ToUtf8(p.od), address = cp1250ToUtf8(p.replyTo);
  std::string subject = cp1250ToUtf8(p.vec);
  subject = subject.rfind("RE: ", 0) == 0 ? "Re: [linux-sk] " + subject.substr(4) : "[linux-sk] " + subject;
  std::string m = "From " + address + "  Mon Jan  1 10:00:00 2024\n";
  m += "Return-Path: <" + address + ">\nReceived: from mail.lists.sk by mx.example.sk; " +
       MailDate(p.datum, 12 * 3600 + static_cast<int>(i % 3600)) + "\n";
  m += "From: " + encodedWord(name, i % 2 == 0) + " <" + address + ">\n";
  m += "To: linux-sk@lists.sk\nDate: " + MailDate(p.datum, 12 * 3600 + static_cast<int>(i % 3600)) + "\n";
  m += "Subject: " + encodedWord(subject, i % 3 == 0) + "\n";
  if (HasMessageId(i)) m += "Message-ID: <" + std::to_string(i) + "@lists.sk>\n";
  m += "List-Id: <linux-sk.lists.sk>\nMIME-Version: 1.0\n";
  const std::string text = bodyText(p);
  switch (i % 4) {
    case 0:
      m += "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n" + text;
      break;
    case 1:
      m += "Content-Type: text/plain; charset=iso-8859-2\nContent-Transfer-Encoding: quoted-printable\n\n" +
           quotedPrintable(convertCharset(text, "UTF-8", "ISO-8859-2").value_or(text));
      break;
    case 2:
      m += "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" + base64(text);
      break;
    default:
      m += "Content-Type: multipart/alternative; boundary=\"b" + std::to_string(i) + "\"\n\n--b" +
           std::to_string(i) + "\nContent-Type: text/plain; charset=utf-8\n"
           "Content-Transfer-Encoding: quoted-printable\n\n" + quotedPrintable(text) + "--b" + std::to_string(i) +
           "\nContent-Type: text/html; charset=utf-8\n\n<html><body><p>" + text + "</p></body></html>\n--b" +
           std::to_string(i) + "--\n";
  }
  // The body lines that begin with "From " are quoted.
  for (std::size_t at = m.find("\nFrom ", 1); at != std::string::npos; at = m.find("\nFrom ", at + 2))
    m.insert(at + 1, ">");
  return m + "\n";
}

struct Sets {
  std::vector<ImportedPost> posts;  // what the import stores, read once
  fs::path mbox, gzip;
  std::uint64_t mboxBytes = 0, gzipBytes = 0;
  int messages = 0;
  fs::path engineFull;  // tables that hold every post of the archive
  fs::path sqliteFull;  // the SQLite peer's database holding them
  std::vector<std::string> replyPrefixes;  // the default settings' ones
};

fs::path settingsFile() { return Scratch() / "Tarabuk.ini"; }

// One whole import of a plain or a compressed archive into tables the caller has opened. Loading
// the settings and flushing the rows belong to it and are measured with it.
MboxImportResult engineImport(TableCursor& unsorted, const fs::path& file) {
  SettingsModel settings(settingsFile(), Scratch());
  settings.reload();
  YesMessages messages;
  QuietProgress progress;
  MboxImport import(unsorted, settings, messages, progress);
  const MboxImportResult r = import.run({file});
  unsorted.flush();
  return r;
}

struct PeerCounts {
  int stored = 0, duplicates = 0, skipped = 0;
};

// The SQLite peer's import: the import's reader and MIME reading (where most
// messages of late were stored already, the header lines alone first, then
// the header alone), the duplicate
// test on the rows with the post's key when the header is read (the text is
// decoded only for a post it stores or whose fingerprint decides), then the
// insert with its record number, in one transaction.
PeerCounts peerImportArchive(SqlDatabase& db, const Sets& s) {
  PeerCounts n;
  PeerImport imp(db);
  const auto reader = OpenMessages(s.mbox, MboxQuoting::Mboxrd);
  // The import's choice of reading the header alone first, made the same way.
  double storedShare = 0;
  std::string raw;
  while (reader->next(raw)) {
    PeerRow row;
    PeerImport::Verdict verdict = PeerImport::Verdict::New;
    const bool trashed = reader->deleted();
    // As the import, a message is first told by its header lines alone.
    bool headerFirst = storedShare > 0.5;
    if (headerFirst && !trashed)
      if (const auto quick = PostOfHeaderLines(raw, s.replyPrefixes)) {
        const PeerImport::Verdict told = imp.check(PeerRowOf(*quick));
        if (told == PeerImport::Verdict::Stored) {
          storedShare = storedShare * 0.9 + 0.1;
          ++n.duplicates;
          continue;
        }
        headerFirst = told != PeerImport::Verdict::NeedsText;
      }
    MailMessage m = ParseMailMessage(raw, PostmarkSender(reader->postmark()), [&](const MailMessage& head) {
      if (!head.day || head.deleted || trashed) return false;
      row = PeerRowOf(PostOfMessage(head, s.replyPrefixes));
      verdict = imp.check(row);
      return verdict != PeerImport::Verdict::Stored;
    }, headerFirst);
    storedShare = storedShare * 0.9 + (verdict == PeerImport::Verdict::Stored ? 0.1 : 0.0);
    if (m.deleted || trashed || !m.day) {
      ++n.skipped;
      continue;
    }
    if (verdict == PeerImport::Verdict::Stored) {
      ++n.duplicates;
      continue;
    }
    const std::string fingerprint = TextFingerprint(m.text);
    if (verdict == PeerImport::Verdict::NeedsText && imp.hasFingerprint(fingerprint)) {
      ++n.duplicates;
      continue;
    }
    imp.store(row, m.text, fingerprint);
    ++n.stored;
  }
  imp.commit();
  return n;
}

const Sets& Data() {
  static const Sets sets = [] {
    Sets s;
    auto t = SteadyClock::now();
    const BenchData data = MakeBenchData(Scaled(25000), Scaled(25000), 0);
    s.mbox = Scratch() / "archive.mbox";
    s.gzip = Scratch() / "archive.mbox.gz";
    {
      std::ofstream out(s.mbox, std::ios::binary | std::ios::trunc);
      gzFile gz = gzopen(s.gzip.c_str(), "wb6");
      for (std::size_t i = 0; i < data.posts.size(); ++i) {
        const std::string m = message(data.posts[i], i);
        out << m;
        gzwrite(gz, m.data(), static_cast<unsigned>(m.size()));
      }
      gzclose(gz);
      s.messages = static_cast<int>(data.posts.size());
    }
    s.mboxBytes = fs::file_size(s.mbox);
    s.gzipBytes = fs::file_size(s.gzip);
    Note(FormatText("archive: %.0f messages, %.1f MB (%.1f MB compressed)", static_cast<double>(s.messages),
                    s.mboxBytes / 1e6, s.gzipBytes / 1e6) +
         FormatText(", made in %.1f s", SecondsSince(t)));
    {
      SettingsModel settings(settingsFile(), Scratch());
      settings.reload();
      s.replyPrefixes = settings.replyPrefixes;
      MboxReader reader(s.mbox);
      std::string raw;
      while (reader.next(raw))
        s.posts.push_back(PostOfMessage(ParseMailMessage(raw, PostmarkSender(reader.postmark())),
                                        settings.replyPrefixes));
    }
    int withMessageId = 0;
    for (const auto& p : s.posts)
      if (!p.messageId.empty()) ++withMessageId;
    Note(FormatText("posts read: %.0f, %.0f of them with a Message-ID", static_cast<double>(s.posts.size()),
                    withMessageId));
    t = SteadyClock::now();
    s.engineFull = Scratch() / "engine-full";
    fs::create_directories(s.engineFull);
    {
      TableCursor sorted(SortedTableDef()), unsorted(UnsortedTableDef());
      OpenPostTables(sorted, unsorted, s.engineFull);
      const auto r = engineImport(unsorted, s.mbox);
      Note(FormatText("engine tables for the duplicate runs: %.0f posts stored, %.0f duplicates, %.0f without a date",
                      r.stored, r.duplicates, r.withoutDate) +
           FormatText(", in %.1f s", SecondsSince(t)));
    }
    t = SteadyClock::now();
    s.sqliteFull = Scratch() / "peer-full.sqlite";
    {
      auto db = NewPeerDatabase(s.sqliteFull);
      const PeerCounts n = peerImportArchive(*db, s);
      db->exec("ANALYZE");
      Note(FormatText("peer database for the duplicate runs: %.0f posts stored, %.0f duplicates, %.0f left out",
                      n.stored, n.duplicates, n.skipped) +
           FormatText(", in %.1f s", SecondsSince(t)));
    }
    return s;
  }();
  return sets;
}

// ------------------------------------------------------------------ runs

void engineRun(benchmark::State& state, bool intoFull, bool compressed) {
  const auto& s = Data();
  const fs::path dir = Scratch() / "engine-run";
  MboxImportResult r;
  for (auto _ : state) {
    state.PauseTiming();
    // The import leaves its posts in the tables, so each pass starts again from a copy of the full
    // ones or from an empty folder, with the timer stopped.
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
    state.ResumeTiming();
    r = engineImport(*unsorted, compressed ? s.gzip : s.mbox);
    state.PauseTiming();
    // The tables are closed by hand while the timer stands, so the cost of closing is not in the
    // result.
    unsorted.reset();
    sorted.reset();
    state.ResumeTiming();
  }
  state.counters["stored"] = r.stored;
  state.counters["duplicates"] = r.duplicates;
  // The rate is based on the uncompressed size for the gzip run as well, so its figure can be set
  // beside the run on the plain file.
  state.SetBytesProcessed(static_cast<std::int64_t>(s.mboxBytes) * state.iterations());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The import's storing alone: the posts already read, the same duplicate
// test and store calls into empty tables.
void storeOnly(benchmark::State& state) {
  const auto& s = Data();
  const fs::path dir = Scratch() / "engine-store";
  int stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    auto sorted = std::make_unique<TableCursor>(SortedTableDef());
    auto unsorted = std::make_unique<TableCursor>(UnsortedTableDef());
    OpenPostTables(*sorted, *unsorted, dir);
    stored = 0;
    state.ResumeTiming();
    DuplicateTest test(*unsorted);
    for (const auto& p : s.posts)
      if (!IsAlreadyStored(test, p)) {
        StorePost(*unsorted, p);
        ++stored;
      }
    unsorted->setFiltered(false);
    unsorted->flush();
    state.PauseTiming();
    unsorted.reset();
    sorted.reset();
    state.ResumeTiming();
  }
  state.counters["stored"] = stored;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The import's reading without its storing: the messages split off, and
// then each one read with the MIME library too.
void readArchive(benchmark::State& state, bool parse) {
  const auto& s = Data();
  int n = 0;
  std::uint64_t textBytes = 0;
  for (auto _ : state) {
    n = 0;
    textBytes = 0;
    // A new reader for every pass, since the last one has reached the end of the file. Opening the
    // archive is therefore part of the time.
    MboxReader reader(s.mbox);
    std::string raw;
    while (reader.next(raw)) {
      ++n;
      // The text_MB counter means decoded text when parsing and whole raw messages when only
      // splitting.
      textBytes += parse ? ParseMailMessage(raw, PostmarkSender(reader.postmark())).text.size() : raw.size();
    }
  }
  state.counters["messages"] = n;
  state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(s.mboxBytes) * state.iterations());
}

// GMime alone: the file parsed message by message, as its own mbox mode does.
void bareParse(benchmark::State& state) {
  const auto& s = Data();
  // The library is set up once, before the loop, so the parse alone is measured.
  g_mime_init();
  int n = 0;
  for (auto _ : state) {
    n = 0;
    FILE* f = std::fopen(s.mbox.c_str(), "rb");
    GMimeStream* stream = g_mime_stream_file_new(f);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    // The parser keeps a reference of its own to the stream, so ours can go at once. Releasing the
    // parser then frees the stream, which in turn closes the file.
    g_object_unref(stream);
    // Makes the parser take "From " lines as the start of a new message. Otherwise the whole
    // archive would be read as one message.
    g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
    while (!g_mime_parser_eos(parser)) {
      GMimeMessage* m = g_mime_parser_construct_message(parser, nullptr);
      // Without a message there is nothing to count or release, so the pass ends here.
      if (!m) break;
      ++n;
      // Each message is released before the next is built, so memory does not grow with the
      // archive.
      g_object_unref(m);
    }
    g_object_unref(parser);
  }
  state.counters["messages"] = n;
  state.SetBytesProcessed(static_cast<std::int64_t>(s.mboxBytes) * state.iterations());
}

void sqlitePeer(benchmark::State& state, bool intoFull) {
  const auto& s = Data();
  const fs::path file = Scratch() / "peer-run.sqlite";
  PeerCounts n;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = intoFull ? PeerDatabaseCopy(s.sqliteFull, file) : NewPeerDatabase(file);
    state.ResumeTiming();
    n = peerImportArchive(*db, s);
    state.PauseTiming();
    db.reset();  // checkpoints the write-ahead log into the database
    state.ResumeTiming();
  }
  state.counters["stored"] = n.stored;
  state.counters["duplicates"] = n.duplicates;
  state.SetBytesProcessed(static_cast<std::int64_t>(s.mboxBytes) * state.iterations());
  RemovePeerDatabase(file);
}

// The measured time covers the whole child process, so starting the interpreter and loading its
// packages is included.
void pythonPeer(benchmark::State& state) {
  const auto& s = Data();
  const fs::path db = Scratch() / "python-peer.sqlite";
  int rc = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    // The peer's database from the last pass goes, with its log files, so that every pass stores
    // into a new one.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db.string() + suffix, ec);
    state.ResumeTiming();
    // The script path is joined from two adjacent string literals at compile time, so the build
    // must define TARABUK_BENCH_DIR as a quoted string.
    rc = RunProgram("/usr/bin/python3", {TARABUK_BENCH_DIR "/support/mbox_peer.py", s.mbox.string(), db.string()});
  }
  if (rc != 0) state.SkipWithError("the Python peer failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(s.mboxBytes) * state.iterations());
}

void registerAll(std::vector<RatioPair>& pairs) {
  AddRun("mbox/gmime_bare_parse", bareParse, 2);
  AddRun("mbox/split_messages", [](auto& st) { readArchive(st, false); }, 2);
  AddRun("mbox/split_and_parse", [](auto& st) { readArchive(st, true); }, 2);
  AddRun("mbox/store_only_empty", storeOnly, 2);
  AddRun("mbox/engine_empty", [](auto& st) { engineRun(st, false, false); }, 2);
  AddRun("mbox/engine_gzip_empty", [](auto& st) { engineRun(st, false, true); }, 2);
  AddRun("mbox/engine_all_duplicates", [](auto& st) { engineRun(st, true, false); }, 2);
  AddRun("mbox/sqlite_empty", [](auto& st) { sqlitePeer(st, false); }, 2);
  AddRun("mbox/sqlite_all_duplicates", [](auto& st) { sqlitePeer(st, true); }, 2);
  AddRun("mbox/python_mailbox_email_sqlite", pythonPeer, 1);
  pairs = {
      {"import into empty tables", "mbox/engine_empty", "mbox/python_mailbox_email_sqlite",
       "Python mailbox+email+SQLite"},
      {"import into empty tables", "mbox/engine_empty", "mbox/sqlite_empty", "same reading, SQLite"},
      {"import, every post a duplicate", "mbox/engine_all_duplicates", "mbox/sqlite_all_duplicates",
       "same reading, SQLite"},
      {"import into empty tables", "mbox/engine_empty", "mbox/gmime_bare_parse", "GMime bare parse"},
      {"import of the gzip file", "mbox/engine_gzip_empty", "mbox/gmime_bare_parse", "GMime bare parse"},
      {"import, every post a duplicate", "mbox/engine_all_duplicates", "mbox/gmime_bare_parse", "GMime bare parse"},
      {"storing alone (posts already read)", "mbox/store_only_empty", "mbox/gmime_bare_parse", "GMime bare parse"},
      {"splitting alone", "mbox/split_messages", "mbox/gmime_bare_parse", "GMime bare parse"},
      {"splitting and reading (no storing)", "mbox/split_and_parse", "mbox/gmime_bare_parse", "GMime bare parse"},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Filled during registration and read when the ratios are printed. Both callbacks refer to this
  // one list, which outlives them here in main.
  std::vector<RatioPair> pairs;
  RatioReporter reporter;
  return RunBenchmarkProgram(
      argc, argv, "bench_mbox", reporter, [&] { registerAll(pairs); }, [&] { PrintRatios(reporter, pairs); });
}
