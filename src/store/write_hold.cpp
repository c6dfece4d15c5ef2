#include "store/write_hold.h"

#include <thread>

#include "store/table.h"
#include "store/table_cursor.h"

namespace tarabuk {
namespace {

constexpr std::chrono::milliseconds kLongestHold{50};
constexpr std::chrono::milliseconds kStepAside{1};

}  // namespace

WriteHold::WriteHold(std::initializer_list<TableCursor*> cursors) {
  for (TableCursor* c : cursors) held_.emplace_back(c, nullptr);
  take();
}

WriteHold::~WriteHold() { give(); }

void WriteHold::take() {
  for (auto& [cursor, table] : held_) {
    table = cursor->table();
    if (table) table->holdWrites();
  }
  since_ = std::chrono::steady_clock::now();
}

void WriteHold::give() {
  // A table closed and opened again meanwhile gave its lock back with its file.
  for (auto it = held_.rbegin(); it != held_.rend(); ++it)
    if (it->second && it->first->table() == it->second) it->second->releaseWrites();
}

void WriteHold::breathe() {
  if (std::chrono::steady_clock::now() - since_ < kLongestHold) return;
  give();
  // A program waiting for a lock is woken when it is given back, but on a
  // busy machine it may not run before this one takes the lock again: a
  // yield alone let a waiting writer miss every turn. A millisecond in 50
  // is enough for it to come in.
  std::this_thread::sleep_for(kStepAside);
  take();
}

}  // namespace tarabuk
