#pragma once
// The two post tables: their fields and named indexes, and their opening at
// start-up.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/field.h"
#include "store/table_cursor.h"

namespace tarabuk {

// The fields of the two tables as the program names them; the sorted table
// has all of them, the unsorted one all but the folder and the favourite.
namespace post_field {
inline constexpr const char* kSender = "OD";
inline constexpr const char* kAddress = "REPLY_TO";  // or the attached marker
inline constexpr const char* kDay = "DATUM";
inline constexpr const char* kSubject = "VEC";
inline constexpr const char* kText = "SPRAVA";
inline constexpr const char* kFolder = "DISKUSIA";
inline constexpr const char* kFavourite = "OBLUBENE";
inline constexpr const char* kRecordNumber = "EVCIS";
}  // namespace post_field

// The named indexes of the two tables, called after the field they lead with.
namespace post_index {
inline constexpr const char* kBySubject = "VEC";
inline constexpr const char* kByDay = "DATUM";
inline constexpr const char* kBySender = "OD";
inline constexpr const char* kByFolder = "DISKUSIA";  // the sorted table's only
}  // namespace post_index

inline constexpr const char* kSortedTableName = "zaradene.DBF";
inline constexpr const char* kUnsortedTableName = "nezaradene.DBF";

// Added fields of the unsorted table, behind the first six: the fingerprint
// of a post's text (TextFingerprint) and the hash of its Message-ID
// (MessageIdHash), blank in posts stored before they were added. They stay
// when a post is attached, so that the duplicate test still tells it apart.
inline constexpr const char* kFingerprintField = "ODTLACOK";
inline constexpr const char* kMessageIdField = "ID_SPRAVY";
// And two for threads: the hashes of the Message-IDs of the posts a post
// answers (In-Reply-To, then References from the last back), nearest first,
// 16 hexadecimal digits each, at most four, without separators; and, on a
// post attached since they were added, the EVCIS of the discussion it went
// into. A reply finds its discussion through the post it answers: the
// question or another reply, both kept here with their Message-ID hash.
inline constexpr const char* kAnsweredField = "ODPOVED_NA";
inline constexpr const char* kDiscussionField = "V_DISKUSII";

// In-Reply-To and the last three References: enough to find a thread whose
// nearer posts were never imported, small enough for one field that other
// dBASE tools show as it is.
inline constexpr std::size_t kAnsweredPosts = 4;
inline constexpr std::size_t kHashWidth = 16;

// ODPOVED_NA from the hashes, nearest first (at most kAnsweredPosts).
std::string JoinAnsweredHashes(const std::vector<std::string>& hashes);
// The hashes of ODPOVED_NA, nearest first; a field of another length (one
// another tool wrote) names none.
std::vector<std::string_view> AnsweredHashes(std::string_view field);

// The move journal's file beside the tables: the note of a move of posts
// into the sorted table that a crash may have cut short.
std::filesystem::path MoveJournalPath(const std::filesystem::path& folder);

// zaradene: OD, REPLY_TO, DATUM, VEC, SPRAVA, DISKUSIA, OBLUBENE, EVCIS with
// the indexes VEC, DATUM, OD, DISKUSIA.
const TableDef& SortedTableDef();
// nezaradene: OD, REPLY_TO, DATUM, VEC, SPRAVA, EVCIS, then the added
// ODTLACOK, ID_SPRAVY, ODPOVED_NA and V_DISKUSII, with the indexes DATUM,
// VEC, OD.
const TableDef& UnsortedTableDef();

// The start-up opening: create what is missing, pack the sorted table when it
// can be had alone, give a table the added fields it lacks when it can be had
// alone, and leave both open and shared. betweenSteps runs between
// every two steps (the splash form repaints there).
void OpenPostTables(TableCursor& sorted, TableCursor& unsorted, const std::filesystem::path& folder,
                    const std::function<void()>& betweenSteps = {});

}  // namespace tarabuk
