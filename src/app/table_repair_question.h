#pragma once
// The start-up's way out of a damaged table: instead of only ending with the
// error of the open, the program offers to repair the tables (as
// "tarabuk-cli repair" does) and goes on with the repaired ones.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/table_repair.h"
#include "util/clock.h"

namespace tarabuk {

class TableCursor;
class UserMessages;

// Runs open, the opening of the post tables into sorted and unsorted. When
// it throws a StoreError and the check finds damage that a repair mends,
// asks whether to repair the tables: Yes closes both cursors, repairs the
// tables, tells what could not be saved and runs open again; No ends as the
// failed open ends, the question having shown its error. Any other failure,
// and a repair that cannot be made, is shown in an error box. beforeBox runs
// before the first box (the splash form goes away). True when the tables are
// open; false when the program is to end.
bool OpenPostTablesOrRepair(const std::function<void()>& open, TableCursor& sorted, TableCursor& unsorted,
                            const std::filesystem::path& folder, UserMessages& messages,
                            const std::function<void()>& beforeBox = {}, const Clock& clock = SystemClock());

// The message after a repair: what could not be saved, where the damaged
// files were kept.
std::string RepairReport(const std::vector<TableRepair>& repairs);

}  // namespace tarabuk
