#include "support/sqlite_peer.h"

#include <unicode/ucol.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk::bench {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "SQLite"));
}

const std::array<unsigned char, 256>& upperTable() {
  static const auto table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[static_cast<std::size_t>(c)] =
          static_cast<unsigned char>(UpperCaseCE(std::string(1, static_cast<char>(c)))[0]);
    return t;
  }();
  return table;
}

int compareUpper(void*, int na, const void* a, int nb, const void* b) {
  const auto& up = upperTable();
  const auto* pa = static_cast<const unsigned char*>(a);
  const auto* pb = static_cast<const unsigned char*>(b);
  const int n = na < nb ? na : nb;
  for (int i = 0; i < n; ++i) {
    const unsigned char x = up[pa[i]], y = up[pb[i]];
    if (x != y) return x < y ? -1 : 1;
  }
  return na == nb ? 0 : na < nb ? -1 : 1;
}

// Windows-1250 byte to its UTF-16 unit: every code is one BMP character.
const std::array<UChar, 256>& utf16Table() {
  static const auto table = [] {
    std::array<UChar, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const std::string u = cp1250ToUtf8(std::string(1, static_cast<char>(c)));
      const auto* s = reinterpret_cast<const unsigned char*>(u.data());
      UChar v = 0;
      if (u.size() == 1) v = s[0];
      else if (u.size() == 2) v = static_cast<UChar>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
      else v = static_cast<UChar>(((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
      t[static_cast<std::size_t>(c)] = v;
    }
    return t;
  }();
  return table;
}

UCollator* slovak() {
  // The engine's index order: Slovak, secondary strength (case ignored).
  static UCollator* c = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* col = ucol_open("sk", &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU: no Slovak collation");
    ucol_setStrength(col, UCOL_SECONDARY);
    return col;
  }();
  return c;
}

int compareSlovak(void*, int na, const void* a, int nb, const void* b) {
  thread_local std::vector<UChar> ua, ub;
  const auto& map = utf16Table();
  ua.resize(static_cast<std::size_t>(na));
  ub.resize(static_cast<std::size_t>(nb));
  for (int i = 0; i < na; ++i) ua[static_cast<std::size_t>(i)] = map[static_cast<const unsigned char*>(a)[i]];
  for (int i = 0; i < nb; ++i) ub[static_cast<std::size_t>(i)] = map[static_cast<const unsigned char*>(b)[i]];
  switch (ucol_strcoll(slovak(), ua.data(), na, ub.data(), nb)) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    default: return 0;
  }
}

}  // namespace

SqlStatement::SqlStatement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
    fail(db, "prepare " + std::string(sql));
}

SqlStatement::~SqlStatement() { sqlite3_finalize(stmt_); }

SqlStatement& SqlStatement::bind(int i, std::string_view text) {
  if (sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) != SQLITE_OK)
    fail(db_, "bind");
  return *this;
}

SqlStatement& SqlStatement::bind(int i, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, i, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

SqlStatement& SqlStatement::bind(int i, double value) {
  if (sqlite3_bind_double(stmt_, i, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

bool SqlStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

void SqlStatement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

SqlStatement& SqlStatement::bindBlob(int i, std::string_view bytes) {
  sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}

std::string_view SqlStatement::text(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string_view();
}

SqlDatabase::SqlDatabase(const std::filesystem::path& file, bool create) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + file.string());
  }
  sqlite3_create_collation(db_, "CP1250_CI", SQLITE_UTF8, nullptr, compareUpper);
  sqlite3_create_collation(db_, "SK", SQLITE_UTF8, nullptr, compareSlovak);
}

SqlDatabase::~SqlDatabase() { sqlite3_close(db_); }

void SqlDatabase::exec(std::string_view sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error("SQLite: " + why + " in " + std::string(sql));
  }
}

std::string SqlDatabase::plan(std::string_view sql) {
  SqlStatement s(db_, "EXPLAIN QUERY PLAN " + std::string(sql));
  std::string out;
  while (s.step()) out += "    " + std::string(s.text(3)) + "\n";
  return out;
}

}  // namespace tarabuk::bench
