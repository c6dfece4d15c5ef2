#include "import/post_record.h"

#include "store/table.h"
#include "store/text_test.h"
#include "store/post_tables.h"
#include "store/record_number.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/date.h"
#include "util/fingerprint.h"
#include "util/list_tag.h"
#include "util/text.h"

namespace tarabuk {
namespace {

constexpr std::size_t kOdWidth = 20;
constexpr std::size_t kVecWidth = 40;

// The sender and subject constants of the duplicate filter.
std::string filterName(const ImportedPost& post) { return WithoutApostrophes(post.name.substr(0, kOdWidth)); }
std::string filterSubject(std::string_view subject) {
  return WithoutApostrophes(Trim(subject).substr(0, kVecWidth));
}

// A text as the filter compares it: upper-cased, without its trailing blanks.
std::string compared(std::string_view text) { return UpperCaseCE(TrimRight(text)); }

}  // namespace

void SetImportedSubject(ImportedPost& post, std::string_view subject, const std::vector<std::string>& replyPrefixes) {
  post.subject = ImportedSubject(subject, replyPrefixes);
  std::string earlier = ReVec(std::string(subject), replyPrefixes);
  if (filterSubject(earlier) != filterSubject(post.subject))
    post.earlierSubject = std::move(earlier);
  else
    post.earlierSubject.clear();
}

std::string DuplicateKey(const ImportedPost& post) {
  return compared(filterName(post)) + '\0' + post.date + '\0' + compared(filterSubject(post.subject));
}

DuplicateTest::DuplicateTest(TableCursor& unsorted) : unsorted_(unsorted) {
  // No record has the number 0: records are numbered from 1, and a record
  // being stored has no number until its second post.
  unsorted_.setFilterText("EvCis=0");
  unsorted_.setFiltered(true);
}

void DuplicateTest::look(const ImportedPost& post, std::string_view subjectText, std::int32_t day,
                         const std::string& messageId, bool& stored) {
  Table& table = *unsorted_.table();
  const int od = table.fieldIndex("OD"), datum = table.fieldIndex("DATUM"), vec = table.fieldIndex("VEC");
  const int fp = table.fieldIndex(kFingerprintField), id = table.fieldIndex(kMessageIdField);
  // Compared as the filter compares texts, letter case ignored, but exactly:
  // a name or subject that ends in "*" is no prefix here.
  const TextTest sameName{od, compared(filterName(post)), false};
  const TextTest sameSubject{vec, compared(filterSubject(subjectText)), false};
  // The shortest of the three lists: a thread's subject or a busy sender
  // may have thousands of posts, a day a few hundred.
  const auto& byName = table.rowsWithKey(od, Table::TextKey(sameName.upper));
  const auto& bySubject = table.rowsWithKey(vec, Table::TextKey(sameSubject.upper));
  const auto& byDay = table.rowsWithKey(datum, Table::DayKey(day));
  const std::vector<std::uint32_t>* rows = &byName;
  if (bySubject.size() < rows->size()) rows = &bySubject;
  if (byDay.size() < rows->size()) rows = &byDay;
  for (const std::uint32_t row : *rows) {
    if (table.deleted(row) || table.day(row, datum) != day || !sameName.matches(table.text(row, od)) ||
        !sameSubject.matches(table.text(row, vec)))
      continue;
    const std::string_view fingerprint = fp < 0 ? std::string_view() : table.text(row, fp);
    if (fingerprint.empty() || (!messageId.empty() && id >= 0 && table.text(row, id) == messageId)) {
      stored = true;
      return;
    }
    fingerprints_.emplace_back(fingerprint);
  }
}

DuplicateTest::Verdict DuplicateTest::check(const ImportedPost& post) {
  fingerprints_.clear();
  Table& table = *unsorted_.table();
  if (table.othersAppended() || table.othersEdited()) table.takeInAppended();
  const auto date = ShortDateFormat().parse(post.date);
  if (!date) return Verdict::New;  // no stored post has a day that is none
  const std::string messageId = MessageIdHash(post.messageId);
  bool stored = false;
  look(post, post.subject, date->dayNumber(), messageId, stored);
  // An earlier version stored the subject with the list's tag.
  if (!stored && !post.earlierSubject.empty()) look(post, post.earlierSubject, date->dayNumber(), messageId, stored);
  if (stored) return Verdict::Stored;
  return fingerprints_.empty() ? Verdict::New : Verdict::NeedsText;
}

bool DuplicateTest::hasFingerprint(std::string_view fingerprint) const {
  for (const auto& f : fingerprints_)
    if (f == fingerprint) return true;
  return false;
}

bool IsAlreadyStored(DuplicateTest& test, const ImportedPost& post) {
  switch (test.check(post)) {
    case DuplicateTest::Verdict::New: return false;
    case DuplicateTest::Verdict::Stored: return true;
    case DuplicateTest::Verdict::NeedsText: return test.hasFingerprint(TextFingerprint(post.text));
  }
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
  // A table not yet given the added fields stores the post as before; the
  // key alone then tells it.
  if (unsorted.hasField(kFingerprintField)) unsorted.setFieldText(kFingerprintField, TextFingerprint(post.text));
  if (unsorted.hasField(kMessageIdField)) unsorted.setFieldText(kMessageIdField, MessageIdHash(post.messageId));
  // A search selects by serial number: a post stored without it could never
  // be found, and the next import would skip it as already stored.
  PostWithRecordNumber(unsorted, "EVCIS");
}

}  // namespace tarabuk
