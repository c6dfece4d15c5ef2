#include "import/post_record.h"

#include "store/record_number.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {
namespace {

constexpr std::size_t kOdWidth = 20;
constexpr std::size_t kVecWidth = 40;

// The sender and subject constants of the duplicate filter.
std::string filterName(const ImportedPost& post) { return WithoutApostrophes(post.name.substr(0, kOdWidth)); }
std::string filterSubject(const ImportedPost& post) {
  return WithoutApostrophes(Trim(post.subject).substr(0, kVecWidth));
}

}  // namespace

std::string DuplicateFilter(const ImportedPost& post) {
  return "OD='" + filterName(post) + "' AND DATUM='" + post.date + "' AND VEC='" + filterSubject(post) + "'";
}

std::string DuplicateKey(const ImportedPost& post) {
  const std::string a = filterName(post), b = filterSubject(post);
  // The filter reads a constant of two or more characters ending in "*" as a prefix.
  const auto prefix = [](const std::string& c) { return c.size() >= 2 && c.back() == '*'; };
  if (prefix(a) || prefix(b)) return {};
  // The filter compares upper-cased texts without their trailing blanks.
  return UpperCaseCE(TrimRight(a)) + '\0' + post.date + '\0' + UpperCaseCE(TrimRight(b));
}

bool IsAlreadyStored(TableCursor& unsorted, const ImportedPost& post) {
  unsorted.setFilterText(DuplicateFilter(post));
  return unsorted.recordCount() > 0;
}

std::string DatelessPostsMessage(int count) {
  return W("Počet príspevkov bez čitateľného dátumu, ktoré neboli načítané: ") + IntToText(count) + ".";
}

void StorePost(TableCursor& unsorted, const ImportedPost& post) {
  unsorted.insert();
  unsorted.setFieldText("OD", WithoutApostrophes(post.name));
  unsorted.setFieldText("REPLY_TO", WithoutApostrophes(post.address));
  unsorted.setFieldText("VEC", Trim(WithoutApostrophes(post.subject)));
  unsorted.setFieldDateText("DATUM", post.date);
  unsorted.setFieldText("SPRAVA", post.text);
  // A search selects by serial number: a post stored without it could never
  // be found, and the next import would skip it as already stored.
  PostWithRecordNumber(unsorted, "EVCIS");
}

}  // namespace tarabuk
