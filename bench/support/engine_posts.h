#pragma once
// Benchmark posts into the engine's unsorted table, as the importers and a
// sorting run left them.
#include <filesystem>
#include <vector>

#include "support/post_data.h"

namespace tarabuk {
class TableCursor;
}

namespace tarabuk::bench {

// Both post tables in folder (made by the start-up opening), the unsorted
// one holding posts, closed again.
void WritePostTables(const std::filesystem::path& folder, const std::vector<BenchPost>& posts);

}  // namespace tarabuk::bench
