#include "support/peer_import.h"

#include "util/date.h"
#include "util/fingerprint.h"
#include "util/text.h"

namespace fs = std::filesystem;

namespace tarabuk::bench {

void RemovePeerDatabase(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
}

std::unique_ptr<SqlDatabase> NewPeerDatabase(const fs::path& file) {
  RemovePeerDatabase(file);
  auto db = std::make_unique<SqlDatabase>(file, true);
  db->exec("PRAGMA journal_mode=WAL");
  db->exec(kImportedUnsortedSchema);
  db->exec(kSortedSchema);
  db->exec(kImportedDuplicateIndex);
  return db;
}

std::unique_ptr<SqlDatabase> PeerDatabaseCopy(const fs::path& master, const fs::path& file) {
  RemovePeerDatabase(file);
  fs::copy_file(master, file);
  auto db = std::make_unique<SqlDatabase>(file, false);
  db->exec("PRAGMA journal_mode=WAL");
  return db;
}

namespace {
std::string peerSubject(const std::string& subject) {
  return TrimRight(Trim(WithoutApostrophes(subject)).substr(0, 40));
}
}  // namespace

PeerRow PeerRowOf(const ImportedPost& p) {
  PeerRow r;
  r.od = TrimRight(WithoutApostrophes(p.name).substr(0, 20));
  r.replyTo = TrimRight(WithoutApostrophes(p.address).substr(0, 25));
  r.vec = peerSubject(p.subject);
  if (!p.earlierSubject.empty()) r.earlierVec = peerSubject(p.earlierSubject);
  r.messageIdHash = MessageIdHash(p.messageId);
  const auto d = ShortDateFormat().parse(p.date);
  r.day = d ? d->dayNumber() : 0;
  return r;
}

PeerImport::PeerImport(SqlDatabase& db)
    : db_(db),
      find_(db.handle(), "SELECT odtlacok, id_spravy FROM nezaradene WHERE od = ?1 AND datum = ?2 AND vec = ?3"),
      insert_(db.handle(),
              "INSERT INTO nezaradene(od, reply_to, datum, vec, sprava, odtlacok, id_spravy) "
              "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
      number_(db.handle(), "UPDATE nezaradene SET evcis = ?1 WHERE rowid = ?2") {
  db_.exec("BEGIN");
}

void PeerImport::commit() { db_.exec("COMMIT"); }

bool PeerImport::look(const PeerRow& row, const std::string& vec) {
  find_.bind(1, row.od).bind(2, row.day).bind(3, vec);
  bool stored = false;
  while (find_.step()) {
    const std::string_view fingerprint = find_.text(0);
    if (fingerprint.empty() || (!row.messageIdHash.empty() && find_.text(1) == row.messageIdHash)) {
      stored = true;
      break;
    }
    fingerprints_.emplace_back(fingerprint);
  }
  find_.reset();
  return stored;
}

PeerImport::Verdict PeerImport::check(const PeerRow& row) {
  fingerprints_.clear();
  if (look(row, row.vec) || (!row.earlierVec.empty() && look(row, row.earlierVec))) return Verdict::Stored;
  return fingerprints_.empty() ? Verdict::New : Verdict::NeedsText;
}

bool PeerImport::hasFingerprint(std::string_view fingerprint) const {
  for (const auto& f : fingerprints_)
    if (f == fingerprint) return true;
  return false;
}

bool PeerImport::isStored(const PeerRow& row, const std::string& text, std::string& fingerprint) {
  fingerprint.clear();
  switch (check(row)) {
    case Verdict::New: return false;
    case Verdict::Stored: return true;
    case Verdict::NeedsText: fingerprint = TextFingerprint(text); return hasFingerprint(fingerprint);
  }
  return false;
}

void PeerImport::store(const PeerRow& row, std::string_view sprava, std::string_view fingerprint) {
  insert_.bind(1, row.od).bind(2, row.replyTo).bind(3, row.day).bind(4, row.vec).bind(5, sprava);
  insert_.bind(6, fingerprint).bind(7, row.messageIdHash);
  insert_.step();
  insert_.reset();
  const std::int64_t rowid = sqlite3_last_insert_rowid(db_.handle());
  number_.bind(1, static_cast<double>(rowid)).bind(2, rowid);
  number_.step();
  number_.reset();
}

}  // namespace tarabuk::bench
