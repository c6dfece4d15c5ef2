#pragma once
// A cursor's view (its filter as it was set, the switch, the order) and its
// current record, noted before a command sets a view of its own on the
// shared cursor and put back after it, so that the list the user looks at
// stays as it was.
#include <cstdint>
#include <optional>
#include <string>

#include "store/filter.h"

namespace tarabuk {

class TableCursor;

class CursorPlace {
 public:
  explicit CursorPlace(TableCursor& cursor);
  CursorPlace(const CursorPlace&) = delete;
  CursorPlace& operator=(const CursorPlace&) = delete;

  // The noted view again, and the noted record current where the view still
  // selects it (else the view's first).
  void restore();

 private:
  TableCursor& cursor_;
  Filter filter_;
  std::string filterText_;
  bool filtered_;
  std::string indexName_;
  std::optional<std::uint32_t> row_;
};

}  // namespace tarabuk
