#pragma once
// The sort orders of a table's named indexes, kept between uses and put
// right for the rows that moved, with the collation keys they are made of.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/row_events.h"

namespace tarabuk {

class Table;

class IndexOrders : public RowEvents {
public:
  // indexFields: per index, the fields it orders by (the table's).
  IndexOrders(const Table& table, const std::vector<std::vector<int>>& indexFields);

  // Every row that is not deleted, in the order of index (record-number
  // order for -1). Built on first use, then kept: changes only note the rows
  // they moved, which are put back in place when the order is next asked for.
  const std::vector<std::uint32_t>& order(int index);
  bool less(int index, std::uint32_t a, std::uint32_t b);
  // Puts distinct rows that are not deleted into the order of index. A large
  // share of the table is picked out of the cached order, which costs a pass
  // over it instead of a sort by collation keys.
  void sortRows(int index, std::vector<std::uint32_t>& rows);
  // Takes the orders of the named indexes as read from a current index
  // file; false, taking none, unless each holds every live row once.
  bool adopt(std::vector<std::vector<std::uint32_t>>&& orders);

  void rowsReloaded() override;
  void othersEdited() override {}
  void rowAdded(std::uint32_t row, const std::vector<FieldValue>& values, bool deleted) override;
  void rowChanging(std::uint32_t row, const std::vector<FieldValue>& values,
                   const std::vector<FieldValue>& loaded) override;
  void rowChanged(std::uint32_t row, const std::vector<FieldValue>& values) override;

private:
  const std::string& sortKey(std::uint32_t row, int field);
  // Makes the collation keys of rows that have none yet, in record order.
  void makeSortKeys(int field, const std::vector<std::uint32_t>& rows);
  std::uint64_t keyWord(int index, std::uint32_t row, std::size_t offset);
  void sortByKey(int index, std::vector<std::uint32_t>& rows);
  // Row's place in orders_[slot] may have changed.
  void moved(std::size_t slot, std::uint32_t row);
  void refresh(std::size_t slot);

  const Table& table_;
  const std::vector<std::vector<int>>& indexFields_;
  std::vector<std::optional<std::vector<std::uint32_t>>> orders_;  // [0] = record order
  // Per order: rows appended or re-keyed since it was last put right.
  std::vector<std::vector<std::uint32_t>> moved_;
  // Collation keys, made per row when first compared.
  std::vector<std::optional<std::vector<std::string>>> sortKeys_;
  std::vector<std::vector<char>> sortKeyMade_;
  std::vector<std::uint64_t> rowMarks_;  // one bit per row, all clear between uses
  // The orders the row being changed moves in.
  std::vector<std::size_t> movedIn_;
};

}  // namespace tarabuk
