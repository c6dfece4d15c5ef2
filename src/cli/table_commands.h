#pragma once
// tarabuk-cli check: the post tables and the move journal read as they lie
// on disk. It does not open the tables as the other commands do (that would
// write: a pack, the added fields, a finished move).
#include <filesystem>

namespace tarabuk {

// One line per damage on stdout, a summary on stderr; 1 when there is
// damage (or the check could not be made), else 0. Writes nothing.
int CheckTables(const std::filesystem::path& dir);

}  // namespace tarabuk
