#pragma once
// The one interface through which a table tells what it keeps beside its
// rows (hash indexes, sort orders, the filters' bitmap cache) of each change.
#include <cstdint>
#include <vector>

#include "store/dbf_format.h"

namespace tarabuk {

class RowEvents {
public:
  virtual ~RowEvents() = default;
  // Every row was read from the files anew: nothing made before holds.
  virtual void rowsReloaded() = 0;
  // Another program changed records: what was made from their texts goes.
  virtual void othersEdited() = 0;
  // A row at the end, its values in memory and on disk.
  virtual void rowAdded(std::uint32_t row, const std::vector<FieldValue>& values, bool deleted) = 0;
  // Row is about to take values (loaded: what the editor read before); the
  // table and the record on disk still give the old ones.
  virtual void rowChanging(std::uint32_t row, const std::vector<FieldValue>& values,
                           const std::vector<FieldValue>& loaded) = 0;
  // Row holds values now, in memory and on disk.
  virtual void rowChanged(std::uint32_t row, const std::vector<FieldValue>& values) = 0;
};

}  // namespace tarabuk
