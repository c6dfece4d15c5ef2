#pragma once
// Gives a table written before fields were added to its definition (the
// fields marked addedLater) those fields, behind its own, every record kept
// as it is and the new fields blank, so that other dBASE tools and earlier
// versions read it as before.
#include <filesystem>
#include <string_view>
#include <vector>

#include "store/field.h"

namespace tarabuk {

// The added fields of def that the table file lacks, read from its header
// alone; none when the file is missing or is no table.
std::vector<FieldDef> MissingAddedFields(const std::filesystem::path& folder, std::string_view name,
                                         const TableDef& def);

// Writes the table file anew with the missing fields, through the files'
// swap (a kill at any moment leaves the old file or the new one, whole),
// and leaves the index file to be checked at the next open. False, with
// nothing changed, when another program has the table open or nothing is
// missing. The memo file stays: records keep their memo blocks. Throws a
// StoreError when the new file cannot be written (a full disk); the old one
// stays then.
bool AddMissingFields(const std::filesystem::path& folder, std::string_view name, const TableDef& def);

}  // namespace tarabuk
