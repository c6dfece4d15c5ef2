#include "store/write_hold.h"

#include <thread>

#include "store/table.h"
#include "store/table_cursor.h"
#include "util/fault_point.h"

namespace tarabuk {
namespace {

constexpr std::chrono::milliseconds kLongestHold{50};
constexpr std::chrono::milliseconds kStepAside{1};
// Under a kill test, the lock is yielded at every this many chances instead.
constexpr std::uint64_t kAskedPerHold = 200;
// Kept writes are mostly texts: this bounds the memory kept between two yields of the lock.
constexpr std::size_t kMostKept = 32u << 20;

}  // namespace

WriteHold::WriteHold(std::initializer_list<TableCursor*> cursors) {
  for (TableCursor* c : cursors) held_.emplace_back(c, nullptr);
  take();
}

WriteHold::WriteHold(std::initializer_list<TableCursor*> cursors, Kept kept) : keeps_(true), kept_(std::move(kept)) {
  for (TableCursor* c : cursors) held_.emplace_back(c, nullptr);
  take();
}

WriteHold::~WriteHold() {
  if (finished_) return;
  try {
    dropKept();
  } catch (...) {
    // The tables read anew at their next open.
  }
  give();
}

void WriteHold::take() {
  for (auto& [cursor, table] : held_) {
    table = cursor->table();
    if (table) table->holdWrites();
  }
  // A table that cannot be written takes no lock and keeps nothing; its
  // first write says why.
  if (keeps_)
    for (auto& [cursor, table] : held_)
      if (table && !table->readOnly()) table->keepWrites();
  since_ = std::chrono::steady_clock::now();
}

// A table closed and opened again meanwhile gave its lock back with its file.
void WriteHold::give() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it)
    if (it->second && it->first->table() == it->second) it->second->releaseWrites();
}

void WriteHold::writeKept() {
  if (!keeps_) return;
  // A table closed meanwhile forgot what it kept: the others' part of the
  // same moves must not go out without it.
  for (auto& [cursor, table] : held_)
    if (cursor->table() != table) {
      dropKept();
      return;
    }
  if (kept_.beforeWriting) kept_.beforeWriting();
  for (auto& [cursor, table] : held_)
    if (table) table->writeKept(kept_.newRowsStandAlone);
  if (kept_.afterwards) kept_.afterwards();
}

void WriteHold::dropKept() {
  if (!keeps_) return;
  for (auto& [cursor, table] : held_)
    if (table && cursor->table() == table) cursor->dropKeptWrites();
  if (kept_.afterwards) kept_.afterwards();
}

std::size_t WriteHold::keptBytes() const {
  std::size_t n = 0;
  if (keeps_)
    for (const auto& [cursor, table] : held_)
      if (table && cursor->table() == table) n += table->keptBytes();
  return n;
}

bool WriteHold::due() const {
  if (keptBytes() >= kMostKept) return true;
  if (FaultPointWatching()) [[unlikely]]
    return asked_ >= kAskedPerHold;
  return std::chrono::steady_clock::now() - since_ >= kLongestHold;
}

void WriteHold::yieldLock() {
  ++asked_;
  if (!due()) return;
  asked_ = 0;
  writeKept();
  give();
  // A program waiting for a lock is woken when it is given back, but on a
  // busy machine it may not run before this one takes the lock again: a
  // yield alone let a waiting writer miss every turn. A millisecond in 50
  // is enough for it to come in.
  std::this_thread::sleep_for(kStepAside);
  take();
}

void WriteHold::finish() {
  if (finished_) return;
  writeKept();
  finished_ = true;
  give();
}

}  // namespace tarabuk
