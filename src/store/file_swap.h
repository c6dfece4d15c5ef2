#pragma once
// Replacing a table's files as one step (a pack, the adding of fields): the
// new files are written beside the old ones as NAME.tmp, a marker file
// BASE.pack is made once they are complete, and then they are renamed over
// the old ones. A crash before the marker leaves the old files, after it
// the new ones: whoever opens the table next finishes the step.
#include <filesystem>
#include <string>

namespace tarabuk {

std::filesystem::path SwapTempOf(const std::filesystem::path& file);

// Whether a swap was made durable and not yet completed: a program that
// holds the table's lock and finds this found a swap whose program died
// between the marker and the renames.
bool SwapCommitted(const std::filesystem::path& folder, const std::string& base);

// Makes the marker durable: from here on the .tmp files count.
void CommitSwap(const std::filesystem::path& folder, const std::string& base);

// Renames the .tmp files of dbf and dbt over them when the marker is there,
// else removes them; then the marker goes. For the program that holds the
// table alone while it swaps: it renames before it lets the old file go, so
// that no other program can take the table between the marker and the
// renames.
void CompleteSwap(const std::filesystem::path& folder, const std::string& base, const std::filesystem::path& dbf,
                  const std::filesystem::path& dbt);

// As CompleteSwap, for whoever opens a table: renames the .tmp files of dbf and dbt over them when the marker says they
// are complete, else removes them; then the marker goes. Nothing is touched
// while another program holds the table for sole use: it is in the middle
// of such a step.
void FinishInterruptedSwap(const std::filesystem::path& folder, const std::string& base,
                           const std::filesystem::path& dbf, const std::filesystem::path& dbt);

}  // namespace tarabuk
