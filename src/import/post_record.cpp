#include "import/post_record.h"

#include "store/record_number.h"
#include "store/filter.h"
#include "store/table_cursor.h"
#include "util/date.h"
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

// The filter text that says what the duplicate test selects.
std::string duplicateFilterText(const std::string& name, const std::string& date, const std::string& subject) {
  std::string text;
  text.reserve(name.size() + date.size() + subject.size() + 32);
  text.append("OD='").append(name).append("' AND DATUM='").append(date).append("' AND VEC='").append(subject).append("'");
  return text;
}

// The filter reads a constant of two or more characters ending in "*" as a prefix.
bool isPrefix(const std::string& constant) { return constant.size() >= 2 && constant.back() == '*'; }
// A text as the filter compares it: upper-cased, without its trailing blanks.
std::string compared(const std::string& text) { return UpperCaseCE(TrimRight(text)); }

}  // namespace

std::string DuplicateKey(const ImportedPost& post) {
  const std::string a = filterName(post), b = filterSubject(post);
  if (isPrefix(a) || isPrefix(b)) return {};
  return compared(a) + '\0' + post.date + '\0' + compared(b);
}

bool IsAlreadyStored(TableCursor& unsorted, const ImportedPost& post) {
  const std::string name = filterName(post), subject = filterSubject(post);
  // The names and subjects hold no apostrophe, so the text needs no quoting;
  // the filter is made without reading it back, once per post.
  unsorted.setFilter(
      Filter::AllEqual({{"OD", name}, {"DATUM", post.date}, {"VEC", subject}}, unsorted.fields(), ShortDateFormat()),
      duplicateFilterText(name, post.date, subject));
  if (!isPrefix(name) && !isPrefix(subject)) return unsorted.recordCount() > 0;
  // The filter took a sender or subject ending in "*" as a prefix and
  // selected longer ones too; the test compares them exactly.
  const std::string wantName = compared(name), wantSubject = compared(subject);
  for (unsorted.first(); !unsorted.eof(); unsorted.next())
    if (compared(unsorted.fieldText("OD")) == wantName && compared(unsorted.fieldText("VEC")) == wantSubject)
      return true;
  return false;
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
