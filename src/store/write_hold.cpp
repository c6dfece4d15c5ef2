#include "store/write_hold.h"

#include <thread>

#include "store/table.h"
#include "store/table_cursor.h"

namespace tarabuk {
namespace {

constexpr std::chrono::milliseconds kLongestHold{50};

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
  // A program waiting for a lock is woken when it is given back; this one
  // steps aside so that it is not taken again at once.
  std::this_thread::yield();
  take();
}

}  // namespace tarabuk
