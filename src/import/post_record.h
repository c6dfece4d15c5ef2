#pragma once
// What every import writes into the unsorted table, and the duplicate test
// that keeps a post from being stored twice. A post is stored already when a
// stored post has its sender, day and subject and either holds no
// fingerprint (it was stored before fingerprints were kept: the key alone
// decides for it, as it did then) or has the post's text fingerprint or its
// Message-ID. So two replies of one sender to one thread on one day are two
// posts, and one message read again, by any import, is one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/text_test.h"
#include "util/text.h"  // WithoutApostrophes: how the importers store texts

namespace tarabuk {

class Table;
class TableCursor;

struct ImportedPost {
  std::string name;     // sender's name
  std::string address;  // sender's address
  std::string subject;  // canonical subject (ImportedSubject: list tag dropped, ReVec applied)
  std::string date;     // short date text
  std::string text;     // decoded message text
  std::string messageId;  // as the header gives it; "" when there is none
  // The subject as earlier versions stored it, list tag and control
  // characters kept, where that differs from subject: the duplicate test
  // looks for it too.
  std::string earlierSubject;
  std::string fingerprint;  // TextFingerprint(text) once the duplicate test made it; else StorePost makes it
  // The In-Reply-To and References headers as they stand; "" when the
  // message has none.
  std::string inReplyTo;
  std::string references;
};

// Sets subject (and earlierSubject) from the subject a message gives: its
// control characters blanks, the list's tag dropped, the reply marker made
// "RE: ".
void SetImportedSubject(ImportedPost& post, std::string_view subject, const std::vector<std::string>& replyPrefixes);

// What the key of the duplicate test compares, as one text: two posts with
// equal keys find each other.
std::string DuplicateKey(const ImportedPost& post);

// The duplicate test in two steps, so that an import decodes a message's
// text only where the text decides. One object serves a whole import.
class DuplicateTest {
public:
  enum class Verdict { New, Stored, NeedsText };
  // Sets a filter on the unsorted cursor that selects no record (filtering
  // is on), so that the posts the import stores enter no view and cost no
  // place in one while it runs; the import's end sets a view again.
  explicit DuplicateTest(TableCursor& unsorted);

  // Looks up the stored posts with the post's sender, day and subject (the
  // table's hash indexes on the three fields answer it, as they answer the
  // filter "OD='…' AND DATUM='…' AND VEC='…'", but compared exactly) and
  // looks at them: Stored when one holds no fingerprint or the post's
  // Message-ID, New when none is left, NeedsText when only the fingerprint
  // of the post's text can tell. Posts that another program stored
  // meanwhile count.
  Verdict check(const ImportedPost& post);
  // After check(): whether the post's text decides that it is stored: the
  // verdict was NeedsText and one of those posts has the fingerprint of
  // the post's text, which the post keeps for its store.
  bool storedByText(Verdict verdict, ImportedPost& post) const;
  // After NeedsText: whether one of those posts has this text fingerprint.
  bool hasFingerprint(std::string_view fingerprint) const;

private:
  void look(const ImportedPost& post, std::string_view subject, std::int32_t day, const std::string& messageId,
            bool& stored);

  TableCursor& unsorted_;
  std::vector<std::string> fingerprints_;  // of the posts whose text decides
  // Kept from post to post: the fields of the table they were found in,
  // the compared texts' room, the day of the last date text.
  const Table* fieldsOf_ = nullptr;
  int od_ = -1, datum_ = -1, vec_ = -1, fp_ = -1, id_ = -1;
  TextTest sameName_, sameSubject_;
  std::string dateText_;
  std::int32_t day_ = 0;
};

// Both steps with the post's text at hand.
bool IsAlreadyStored(DuplicateTest& test, const ImportedPost& post);

// What the importers tell at their end when posts without a readable date
// were left out.
std::string DatelessPostsMessage(int count);

// The first lines of an import's closing message: the posts stored, those
// stored already and those without a readable date, both left out.
std::string ImportCountsText(int stored, int duplicates, int withoutDate);

// Inserts the post with its record number in EVCIS, its text's fingerprint,
// its Message-ID's hash and the hashes of the posts it answers.
void StorePost(TableCursor& unsorted, const ImportedPost& post);

}  // namespace tarabuk
