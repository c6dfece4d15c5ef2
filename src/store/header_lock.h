#pragma once
// The write lock of a table's header byte for the span of one write, unless
// the table holds it already for many (Table::holdWrites).
#include "store/binary_io.h"

namespace tarabuk {

// The table's header lock, held for one write: other programs that write the
// same table append one at a time, each after the records of the others.
class HeaderLock {
public:
  // held: the table holds the lock already, for many writes.
  HeaderLock(File& file, bool held) : file_(file), held_(held) {
    if (!held_) file_.lockHeader();
  }
  ~HeaderLock() {
    if (!held_) file_.unlockHeader();
  }
  HeaderLock(const HeaderLock&) = delete;
  HeaderLock& operator=(const HeaderLock&) = delete;

private:
  File& file_;
  bool held_;
};

}  // namespace tarabuk
