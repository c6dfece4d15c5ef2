#pragma once
// A long command's writes to its tables with their header locks held across
// many writes instead of taken and given back for each one. The locks are
// taken in the order the cursors are given (every holder names the sorted
// table before the unsorted one, so two holders never wait on each other)
// and given back for a moment at least every 50 ms, so another program's
// write waits no longer than that.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tarabuk {

class Table;
class TableCursor;

class WriteHold {
public:
  explicit WriteHold(std::initializer_list<TableCursor*> cursors);
  // The writes between two yields of the lock kept in memory as well (Table::keepWrites)
  // and written table by table in the order the cursors are given, each
  // table's texts before its records: a command whose moves between tables
  // can be finished after a crash notes them in beforeWriting, and hears in
  // afterwards that they are all written, or all forgotten.
  // An import's writes only add posts that stand alone (newRowsStandAlone):
  // when the disk fills up while they are written, those whose texts and
  // records reached the files stay (Table::writeKept).
  struct Kept {
    std::function<void()> beforeWriting = {};
    std::function<void()> afterwards = {};
    bool newRowsStandAlone = false;
  };
  WriteHold(std::initializer_list<TableCursor*> cursors, Kept kept);
  // Gives the locks back. Writes still kept (a command that failed before
  // finish()) are dropped, and the cursors select what the files hold.
  ~WriteHold();
  WriteHold(const WriteHold&) = delete;
  WriteHold& operator=(const WriteHold&) = delete;

  // Between two writes: gives the locks back and takes them again when they
  // have been held long enough, or when much is kept.
  void yieldLock();
  // Whether yieldLock() would give the locks back now: a command that reads
  // between the writes of one hold (a test, then the write it decides)
  // finishes what it decided before it yields the lock.
  bool due() const;
  // Writes what is kept and gives the locks back for good.
  void finish();

private:
  void take();
  void give();
  void writeKept();
  void dropKept();
  std::size_t keptBytes() const;
  std::vector<std::pair<TableCursor*, Table*>> held_;
  std::chrono::steady_clock::time_point since_;
  std::uint64_t asked_ = 0;  // chances to yield since the last, counted under a kill test
  bool keeps_ = false;
  bool finished_ = false;
  Kept kept_;
};

}  // namespace tarabuk
