#pragma once
// tarabuk-cli check and repair: the post tables and the move journal read
// as they lie on disk, and the damaged tables written anew. Neither opens
// the tables as the other commands do (that would write: a pack, the added
// fields, a finished move).
#include <filesystem>

namespace tarabuk {

// One line per damage on stdout, a summary on stderr; 1 when there is
// damage (or the check could not be made), else 0. Writes nothing.
int CheckTables(const std::filesystem::path& dir);

// Repairs what check finds, one line on stdout per thing that could not be
// saved, a summary on stderr; 1 when it could not be done (another program
// has the tables, a table that cannot be repaired, a failed write).
int RepairTables(const std::filesystem::path& dir);

}  // namespace tarabuk
