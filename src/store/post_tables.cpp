#include "store/post_tables.h"

#include "store/added_fields.h"
#include "store/store_error.h"

namespace tarabuk {
namespace {

// A table written before fields were added gets them while no other program
// has it open; until then it works without them. The cursor is closed.
void addMissingFields(TableCursor& table) {
  if (MissingAddedFields(table.folder(), table.tableName(), table.definition()).empty()) return;
  table.close();
  try {
    AddMissingFields(table.folder(), table.tableName(), table.definition());
  } catch (const StoreError& e) {
    table.addNotice(e.what());
  }
}

}  // namespace

const TableDef& SortedTableDef() {
  static const TableDef def{
      {
          {post_field::kSender, FieldType::Character, 20},
          {post_field::kAddress, FieldType::Character, 25},
          {post_field::kDay, FieldType::Date, 8},
          {post_field::kSubject, FieldType::Character, 40},
          {post_field::kText, FieldType::Memo, 10},
          {post_field::kFolder, FieldType::Character, 20},
          {post_field::kFavourite, FieldType::Logical, 1},
          {post_field::kRecordNumber, FieldType::Float, 20},
      },
      {
          {post_index::kBySubject, {post_field::kSubject, post_field::kDay}},
          {post_index::kByDay, {post_field::kDay, post_field::kSubject}},
          {post_index::kBySender, {post_field::kSender, post_field::kSubject, post_field::kDay}},
          {post_index::kByFolder, {post_field::kFolder, post_field::kSubject, post_field::kDay}},
      }};
  return def;
}

const TableDef& UnsortedTableDef() {
  static const TableDef def{
      {
          {post_field::kSender, FieldType::Character, 20},
          {post_field::kAddress, FieldType::Character, 25},
          {post_field::kDay, FieldType::Date, 8},
          {post_field::kSubject, FieldType::Character, 40},
          {post_field::kText, FieldType::Memo, 10},
          {post_field::kRecordNumber, FieldType::Float, 20},
          {kFingerprintField, FieldType::Character, 16, 0, true},
          {kMessageIdField, FieldType::Character, 16, 0, true},
          {kAnsweredField, FieldType::Character, 64, 0, true},
          {kDiscussionField, FieldType::Numeric, 10, 0, true},
      },
      {
          {post_index::kByDay, {post_field::kDay, post_field::kSubject}},
          {post_index::kBySubject, {post_field::kSubject, post_field::kDay}},
          {post_index::kBySender, {post_field::kSender, post_field::kSubject, post_field::kDay}},
      },
      // Every view of unsorted posts leaves the attached ones out.
      {{post_field::kAddress, "*"}}};
  return def;
}

std::string JoinAnsweredHashes(const std::vector<std::string>& hashes) {
  std::string field;
  for (std::size_t i = 0; i < hashes.size() && i < kAnsweredPosts; ++i)
    if (hashes[i].size() == kHashWidth) field += hashes[i];
  return field;
}

std::vector<std::string_view> AnsweredHashes(std::string_view field) {
  std::vector<std::string_view> hashes;
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  if (field.size() % kHashWidth != 0) return hashes;
  for (std::size_t at = 0; at < field.size(); at += kHashWidth) hashes.push_back(field.substr(at, kHashWidth));
  return hashes;
}

std::filesystem::path MoveJournalPath(const std::filesystem::path& folder) { return folder / "zaradene.jrn"; }

void OpenPostTables(TableCursor& sorted, TableCursor& unsorted, const std::filesystem::path& folder,
                    const std::function<void()>& betweenSteps) {
  auto pause = [&] {
    if (betweenSteps) betweenSteps();
  };
  sorted.setFolder(folder);
  sorted.setTableName(kSortedTableName);
  if (!sorted.tableExists()) {
    sorted.close();
    sorted.createTable();
  }
  addMissingFields(sorted);
  pause();
  // A pack that fails (a full disk) leaves the table as it was: the program
  // goes on with it, and says why it was not packed. The pack drops texts
  // no record names, and a move cut short may need one to be finished: it
  // waits while a move's note is left.
  std::error_code noNote;
  const bool packing = !std::filesystem::exists(MoveJournalPath(folder), noNote) && sorted.ExclusiveTable();
  if (packing) {
    try {
      sorted.PackTable();
    } catch (const StoreError& e) {
      sorted.addNotice(e.what());
    }
  }
  pause();
  if (packing)
    sorted.shareTable();
  else
    sorted.open();
  pause();
  unsorted.setFolder(folder);
  unsorted.setTableName(kUnsortedTableName);
  if (!unsorted.tableExists()) {
    unsorted.close();
    unsorted.createTable();
  }
  addMissingFields(unsorted);
  pause();
  unsorted.open();
}

}  // namespace tarabuk
