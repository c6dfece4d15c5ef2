#pragma once
// A thin SQLite wrapper for the peer side of the store benchmarks, and the
// two collations the peer uses on the Windows-1250 texts it stores:
// CP1250_CI (equality and order of the texts upper-cased the way the
// engine's filters upper-case them) and SK (the Slovak collation with letter
// case ignored, through the same ICU collator the engine's indexes use).
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarabuk::bench {

class SqlStatement {
public:
  SqlStatement(sqlite3* db, std::string_view sql);
  ~SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  SqlStatement& bind(int i, std::string_view text);
  SqlStatement& bind(int i, std::int64_t value);
  SqlStatement& bind(int i, double value);
  SqlStatement& bindBlob(int i, std::string_view bytes);
  // True while there is a row.
  bool step();
  void reset();
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  double real(int column) const { return sqlite3_column_double(stmt_, column); }
  std::string_view text(int column) const;

private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqlDatabase {
public:
  SqlDatabase(const std::filesystem::path& file, bool create);
  ~SqlDatabase();
  SqlDatabase(const SqlDatabase&) = delete;
  SqlDatabase& operator=(const SqlDatabase&) = delete;
  void exec(std::string_view sql);
  sqlite3* handle() { return db_; }
  // The plan SQLite chooses, one line per step.
  std::string plan(std::string_view sql);

private:
  sqlite3* db_ = nullptr;
};

// Both peer tables with the columns of the post tables; DATUM is a day number.
inline constexpr const char* kUnsortedSchema =
    "CREATE TABLE nezaradene(od TEXT COLLATE CP1250_CI, reply_to TEXT COLLATE CP1250_CI, "
    "datum INTEGER, vec TEXT COLLATE CP1250_CI, sprava TEXT, evcis REAL);";
inline constexpr const char* kSortedSchema =
    "CREATE TABLE zaradene(od TEXT COLLATE CP1250_CI, reply_to TEXT COLLATE CP1250_CI, "
    "datum INTEGER, vec TEXT COLLATE CP1250_CI, sprava TEXT, diskusia TEXT COLLATE CP1250_CI, "
    "oblubene INTEGER, evcis REAL);";
// The duplicate test's index.
inline constexpr const char* kDuplicateIndex = "CREATE INDEX nezaradene_dup ON nezaradene(od, datum, vec);";
// The orders of the named indexes, with the Slovak collation on the texts.
// REPLY_TO trails the unsorted ones so that the views' filter is answered
// from the index alone.
inline constexpr const char* kViewIndexes =
    "CREATE INDEX nezaradene_datum ON nezaradene(datum, vec COLLATE SK, reply_to);"
    "CREATE INDEX nezaradene_vec ON nezaradene(vec COLLATE SK, datum, reply_to);"
    "CREATE INDEX nezaradene_od ON nezaradene(od COLLATE SK, vec COLLATE SK, datum, reply_to);"
    "CREATE INDEX zaradene_vec ON zaradene(vec COLLATE SK, datum);"
    "CREATE INDEX zaradene_datum ON zaradene(datum, vec COLLATE SK);"
    "CREATE INDEX zaradene_od ON zaradene(od COLLATE SK, vec COLLATE SK, datum);"
    "CREATE INDEX zaradene_diskusia ON zaradene(diskusia, vec COLLATE SK, datum);";

}  // namespace tarabuk::bench
