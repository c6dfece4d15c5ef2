#pragma once
// A tree file that loading could not take as written (TreeFileDamage) is
// kept as it was, beside it, before anything replaces it: what loading made
// of it may have the wrong shape or lack the names after a NUL byte, and the
// copy keeps every byte for the user. The copy of "TreeView.trv" is
// "TreeView.trv.poskodeny"; a later damaged file with other bytes gets
// "TreeView.trv.poskodeny-2", "-3", ...; an earlier copy is never replaced,
// and the same bytes are never copied twice.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarabuk {

// The copy of the tree file `file` that holds bytes: an earlier copy with
// these bytes, else a new one under the first free name, written whole or
// not at all. Throws FolderTreeError when no copy can be made.
std::filesystem::path KeepDamagedTreeFile(const std::filesystem::path& file, std::string_view bytes);

// For the start-up: when the tree file of folder is one that loading could
// not take as written, keeps its copy and returns the warning that says so,
// naming the file, the line and the copy (Windows-1250, "\r" between
// lines). Nothing for a missing file, for a file that cannot be read (its
// load reports that) and for a whole one.
std::optional<std::string> DamagedTreeFileWarning(const std::filesystem::path& folder);

}  // namespace tarabuk
