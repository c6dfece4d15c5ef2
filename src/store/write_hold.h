#pragma once
// A long command's writes to its tables with their header locks held across
// many writes instead of taken and given back for each one. The locks are
// taken in the order the cursors are given (every holder names the sorted
// table before the unsorted one, so two holders never wait on each other)
// and given back for a moment at least every 50 ms, so another program's
// write waits no longer than that.
#include <chrono>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tarabuk {

class Table;
class TableCursor;

class WriteHold {
public:
  explicit WriteHold(std::initializer_list<TableCursor*> cursors);
  ~WriteHold();
  WriteHold(const WriteHold&) = delete;
  WriteHold& operator=(const WriteHold&) = delete;

  // Between two writes: gives the locks back and takes them again when they
  // have been held long enough.
  void breathe();

private:
  void take();
  void give();
  std::vector<std::pair<TableCursor*, Table*>> held_;
  std::chrono::steady_clock::time_point since_;
};

}  // namespace tarabuk
