#pragma once
// The move journal as the check and the repair see it. A note that a
// sorting run left behind is damage while a move it notes is not whole:
// the post is not yet marked as moved. A note whose moves are whole (the
// start of the program finished them and the next run removes it), and a
// torn one (cut while it was written, before any write of its moves), leave
// nothing to mend.
#include <filesystem>
#include <vector>

#include "store/table_scan.h"

namespace tarabuk {

// One damage per noted move that is not whole, read from the scan of the
// unsorted table without writing anything; none without a note.
std::vector<TableDamage> CheckMoveJournal(const std::filesystem::path& folder, const TableScan& unsorted);

// Finishes the noted moves with both tables had alone, as the next sorting
// run would, and removes the note. Throws a StoreError when a table cannot
// be written.
enum class JournalFinish { NoNote, Finished, TablesBusy };
JournalFinish FinishMoveJournal(const std::filesystem::path& folder);

}  // namespace tarabuk
