#pragma once
// The importers' storing done by the SQLite peer: the unsorted table with its
// two added columns (the text's fingerprint, the Message-ID's hash), an index
// on the duplicate test's key, and the same test as the importers': a post
// is stored already when a row with its key has a blank fingerprint, its
// Message-ID's hash or its text's fingerprint. The hashes are the engine's
// own functions, so both sides compute the same ones.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/post_record.h"
#include "support/sqlite_peer.h"

namespace tarabuk::bench {

// The unsorted table as the importers write it now: the first six columns,
// then the two added ones.
inline constexpr const char* kImportedUnsortedSchema =
    "CREATE TABLE nezaradene(od TEXT COLLATE CP1250_CI, reply_to TEXT COLLATE CP1250_CI, "
    "datum INTEGER, vec TEXT COLLATE CP1250_CI, sprava TEXT, evcis REAL, odtlacok TEXT, id_spravy TEXT);";

// The duplicate test's index: the two added columns trail the key, so that
// the test is answered from the index alone (as the views' indexes carry
// REPLY_TO).
inline constexpr const char* kImportedDuplicateIndex =
    "CREATE INDEX nezaradene_dup ON nezaradene(od, datum, vec, odtlacok, id_spravy);";

// A new peer database in WAL mode with both tables and the duplicate index;
// an older file of that name goes first.
std::unique_ptr<SqlDatabase> NewPeerDatabase(const std::filesystem::path& file);
// A copy of master opened in WAL mode.
std::unique_ptr<SqlDatabase> PeerDatabaseCopy(const std::filesystem::path& master, const std::filesystem::path& file);
void RemovePeerDatabase(const std::filesystem::path& file);

// The peer's columns of a post, cut and trimmed as the engine's fields keep
// them, with the key's earlier subject (list tag kept; "" when the same) and
// the Message-ID's hash ("" when there is none).
struct PeerRow {
  std::string od, replyTo, vec, earlierVec, messageIdHash;
  std::int64_t day = 0;
};
PeerRow PeerRowOf(const ImportedPost& post);

// The peer's import: the duplicate test, the insert, then the record number,
// all in one transaction (begun here, ended by commit()).
class PeerImport {
public:
  enum class Verdict { New, Stored, NeedsText };
  explicit PeerImport(SqlDatabase& db);
  void commit();

  // The rows with the post's key (and its earlier subject's): Stored when one
  // has no fingerprint or the post's Message-ID hash, New when there are
  // none, NeedsText when only the text's fingerprint can tell.
  Verdict check(const PeerRow& row);
  // After NeedsText: whether one of those rows has this fingerprint.
  bool hasFingerprint(std::string_view fingerprint) const;
  // Both steps with the text at hand; fingerprint gets the text's when it
  // was computed.
  bool isStored(const PeerRow& row, const std::string& text, std::string& fingerprint);

  // Inserts the post with its text's fingerprint and its Message-ID hash.
  void store(const PeerRow& row, std::string_view sprava, std::string_view fingerprint);

private:
  bool look(const PeerRow& row, const std::string& vec);

  SqlDatabase& db_;
  SqlStatement find_, insert_, number_;
  std::vector<std::string> fingerprints_;
};

}  // namespace tarabuk::bench
