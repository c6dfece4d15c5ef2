#pragma once
// What both importers write into the unsorted table, and the duplicate test
// that keeps a post from being stored twice: sender, day and subject.
#include <string>

#include "util/text.h"  // WithoutApostrophes: how the importers store texts

namespace tarabuk {

class TableCursor;

struct ImportedPost {
  std::string name;     // sender's name
  std::string address;  // sender's address
  std::string subject;  // canonical subject (ReVec applied)
  std::string date;     // short date text
  std::string text;     // decoded message text
};

// What the duplicate test compares, as one text: two posts with equal keys
// select each other. Empty when the filter compares a prefix (a name or
// subject cut to its width that ends in "*"), which no key stands for.
std::string DuplicateKey(const ImportedPost& post);

// Sets the duplicate filter on the unsorted cursor (filtering is on) and
// tells whether it selects anything.
bool IsAlreadyStored(TableCursor& unsorted, const ImportedPost& post);

// What the importers tell at their end when posts without a readable date
// were left out.
std::string DatelessPostsMessage(int count);

// Inserts the post with its record number in EVCIS.
void StorePost(TableCursor& unsorted, const ImportedPost& post);

}  // namespace tarabuk
