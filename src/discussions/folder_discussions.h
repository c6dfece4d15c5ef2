#pragma once
// The discussions of one folder as a whole: how many a folder holds, and
// moving them all to another folder, for a folder that leaves the tree.
#include <string>

namespace tarabuk {

class TableCursor;

class FolderDiscussions {
 public:
  virtual ~FolderDiscussions() = default;
  // The discussions that the folder's view selects.
  virtual int count(const std::string& folder) = 0;
  // Files every discussion of from under to and writes them; names that
  // select the same discussions move nothing.
  virtual void move(const std::string& from, const std::string& to) = 0;
};

// Over the sorted table's shared cursor, whose view and current record
// stay as they were; a table that is not open holds nothing.
class SortedTableFolders : public FolderDiscussions {
 public:
  explicit SortedTableFolders(TableCursor& sorted) : sorted_(sorted) {}
  int count(const std::string& folder) override;
  void move(const std::string& from, const std::string& to) override;

 private:
  TableCursor& sorted_;
};

}  // namespace tarabuk
