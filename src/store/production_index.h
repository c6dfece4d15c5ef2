#pragma once
// The production index file (.mdx) of a table, written whole from the
// working indexes so that other dBASE tools find the named tags in order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/field.h"

namespace tarabuk {

class Table;

// orders[i]: the rows of index i in its order.
void WriteProductionIndex(const Table& table, const std::filesystem::path& mdx,
                          const std::string& baseName,
                          const std::vector<std::vector<std::uint32_t>>& orders);

// The order of each index as the file holds it, in rows (record numbers
// less one), when the file is the index of table as it stands: made for its
// base name, holding exactly its tags, each over liveRows records with the
// key each record has now. Nothing for a file another tool left stale, one
// copied from another table, or a damaged one. The keys are compared as
// sums over each tag, which holds only when the caller finds every live
// record in each order once.
std::optional<std::vector<std::vector<std::uint32_t>>> ReadProductionIndexOrders(
    const Table& table, const std::filesystem::path& mdx, const std::string& baseName, std::uint32_t liveRows);

// The key expression of an index as dBASE writes it: text fields as they
// are, date fields through DTOS.
std::string IndexExpression(const IndexDef& index, const std::vector<FieldDef>& fields);

}  // namespace tarabuk
