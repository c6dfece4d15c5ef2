#pragma once
// The production index file (.mdx) of a table, written whole from the
// working indexes so that other dBASE tools find the named tags in order.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/dbf_format.h"
#include "store/field.h"

namespace tarabuk {

class Table;

// orders[i]: the rows of index i in its order.
void WriteProductionIndex(const Table& table, const std::filesystem::path& mdx,
                          const std::string& baseName,
                          const std::vector<std::vector<std::uint32_t>>& orders);

// The sums that ReadProductionIndexOrders compares an index file's keys
// with, made from each record's bytes as the table reads them at its open,
// so that the check costs no second pass over the table file.
class IndexKeySums {
public:
  IndexKeySums(const std::vector<FieldDef>& fields, const std::vector<std::uint16_t>& offsets,
               const std::vector<std::vector<int>>& indexFields);
  ~IndexKeySums();
  // A live record (row: its record number less one) as the file holds it.
  void add(std::uint32_t row, const unsigned char* record);
  const std::vector<std::uint64_t>& sums() const { return sums_; }
  // A sum of the same tags made over other records (another thread's part).
  void add(const IndexKeySums& other) {
    for (std::size_t i = 0; i < sums_.size() && i < other.sums_.size(); ++i) sums_[i] += other.sums_[i];
  }
  // Another sum over the same fields, empty.
  IndexKeySums fresh() const { return IndexKeySums(fields_, offsets_, indexFields_); }
  IndexKeySums(IndexKeySums&&) noexcept;

private:
  struct Days;
  const std::vector<FieldDef>& fields_;
  const std::vector<std::uint16_t>& offsets_;
  const std::vector<std::vector<int>>& indexFields_;
  std::vector<std::uint64_t> sums_;
  std::unique_ptr<Days> days_;
  std::string key_;
};

// The order of each index as the file holds it, in rows (record numbers
// less one), when the file is the index of table as it stands: made for its
// base name, holding exactly its tags, each over liveRows records with the
// key each record has now. Nothing for a file another tool left stale, one
// copied from another table, or a damaged one. The keys are compared as
// sums over each tag, which holds only when the caller finds every live
// record in each order once. recordSums: the sums of the table's live
// records made as it was read (IndexKeySums); without them the keys are not
// checked, for a file whose stamp vouches for them.
std::optional<std::vector<std::vector<std::uint32_t>>> ReadProductionIndexOrders(
    const Table& table, const std::filesystem::path& mdx, const std::string& baseName, std::uint32_t liveRows,
    const std::vector<std::uint64_t>* recordSums = nullptr);

// The key expression of an index as dBASE writes it: text fields as they
// are, date fields through DTOS.
std::string IndexExpression(const IndexDef& index, const std::vector<FieldDef>& fields);

}  // namespace tarabuk
