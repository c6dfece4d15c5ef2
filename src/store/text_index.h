#pragma once
// The text index of a post table: trigram signatures of every row's text,
// subject and sender (text_signature.h) in a file of their own beside the
// table (text_index_file.h), so that a search looks only at the blocks of
// rows that may hold what it looks for. Only ever a cache: the search
// tests every row it is given by the containment rule, and the tables stay
// as every dBASE tool reads them.
//
// Kept current in the breath of the writes: the rows this program adds or
// changes are noted as they are written, and their bits go into the file
// when the command ends (Table::flush), OR-ed into their blocks. A file
// whose stamp is not the table's as this table found it at its opening
// (another program changed the table, a kill cut a write short) and a table
// that another program edited since are made anew at the next search.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/row_events.h"
#include "store/text_index_file.h"
#include "store/text_signature.h"

namespace tarabuk {

class File;
class Table;

class TextIndex : public RowEvents {
public:
  explicit TextIndex(Table& table);
  ~TextIndex() override;

  static std::filesystem::path PathOf(const std::filesystem::path& dbf);

  struct Condition {
    TextColumn column;
    std::string upper;  // UpperCaseCE of the search text
  };
  // The rows, ascending, that may meet every condition; every row that does
  // is among them. Brings the file up to date first, making it when it is
  // missing or stale. nullopt when the index cannot narrow the search: no
  // condition as long as a piece, a table without these texts, or a file
  // that is stale and cannot be written.
  std::optional<std::vector<std::uint32_t>> candidateRows(const std::vector<Condition>& conditions);

  // At the end of a command: what changed goes into the file, when there is
  // one and it was this table's. Never fails: a write that cannot be made
  // leaves the file to be made anew.
  void commit() noexcept;

  void rowsReloaded() override;
  void othersEdited() override { state_ = State::Stale; }
  void rowAdded(std::uint32_t, const std::vector<FieldValue>&, bool) override {}
  void rowChanging(std::uint32_t, const std::vector<FieldValue>&, const std::vector<FieldValue>&) override {}
  void rowChanged(std::uint32_t row, const std::vector<FieldValue>& values) override;

private:
  enum class State {
    Unknown,  // not compared with the file since the rows were read
    Current,  // the file with the rows noted since describes the table
    Stale,    // the file is to be made anew
  };
  bool usable() const;
  TextIndexStamp stampNow() const;
  // Compares the file with the table as it was read.
  void check();
  // Writes the noted rows' bits and the new stamp. False when it could not.
  bool update();
  bool rebuild();
  // The bits of rows [first, end) that are in chunk's range and either
  // noted or from appended onwards, OR-ed into chunk.
  void addRows(std::uint32_t chunk, const std::vector<std::uint32_t>& rows, std::uint64_t* words);
  void forgetNoted();

  Table& table_;
  int body_ = -1, subject_ = -1, from_ = -1, replyTo_ = -1;
  State state_ = State::Unknown;
  // The table's stamp when its rows were read, and the file's header as
  // this table last read or wrote it.
  TextIndexStamp base_;
  TextIndexHeader file_;
  // Rows this program changed since the file's rows were made; rows from
  // file_.rows on are new to it.
  std::vector<std::uint32_t> changed_;
};

}  // namespace tarabuk
