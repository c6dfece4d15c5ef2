#include "import/post_record.h"

#include "store/filter.h"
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
  const std::string a = filterName(post), b = filterSubject(post.subject);
  if (isPrefix(a) || isPrefix(b)) return {};
  return compared(a) + '\0' + post.date + '\0' + compared(b);
}

DuplicateTest::DuplicateTest(TableCursor& unsorted) : unsorted_(unsorted) {}

void DuplicateTest::look(const ImportedPost& post, const std::string& subjectText, const std::string& messageId,
                         bool& stored) {
  const std::string name = filterName(post), subject = filterSubject(subjectText);
  // The names and subjects hold no apostrophe, so the text needs no quoting;
  // the filter is made without reading it back, once per post.
  unsorted_.setFilter(
      Filter::AllEqual({{"OD", name}, {"DATUM", post.date}, {"VEC", subject}}, unsorted_.fields(), ShortDateFormat()),
      duplicateFilterText(name, post.date, subject));
  const int count = unsorted_.recordCount();
  if (count == 0) return;
  // The filter takes a sender or subject ending in "*" as a prefix and
  // selects longer ones too; the test compares them exactly.
  const bool exact = !isPrefix(name) && !isPrefix(subject);
  const std::string wantName = exact ? std::string() : compared(name);
  const std::string wantSubject = exact ? std::string() : compared(subject);
  const int od = unsorted_.fieldIndex("OD"), vec = unsorted_.fieldIndex("VEC");
  const int fp = unsorted_.hasField(kFingerprintField) ? unsorted_.fieldIndex(kFingerprintField) : -1;
  const int id = unsorted_.hasField(kMessageIdField) ? unsorted_.fieldIndex(kMessageIdField) : -1;
  for (int p = 0; p < count; ++p) {
    const std::uint32_t row = unsorted_.rowAt(p);
    if (!exact && (compared(unsorted_.rowText(row, od)) != wantName ||
                   compared(unsorted_.rowText(row, vec)) != wantSubject))
      continue;
    std::string fingerprint = fp < 0 ? std::string() : unsorted_.rowText(row, fp);
    if (fingerprint.empty() || (!messageId.empty() && id >= 0 && unsorted_.rowText(row, id) == messageId)) {
      stored = true;
      return;
    }
    fingerprints_.push_back(std::move(fingerprint));
  }
}

DuplicateTest::Verdict DuplicateTest::check(const ImportedPost& post) {
  fingerprints_.clear();
  const std::string messageId = MessageIdHash(post.messageId);
  bool stored = false;
  look(post, post.subject, messageId, stored);
  // An earlier version stored the subject with the list's tag.
  if (!stored && !post.earlierSubject.empty()) look(post, post.earlierSubject, messageId, stored);
  if (stored) return Verdict::Stored;
  return fingerprints_.empty() ? Verdict::New : Verdict::NeedsText;
}

bool DuplicateTest::hasFingerprint(std::string_view fingerprint) const {
  for (const auto& f : fingerprints_)
    if (f == fingerprint) return true;
  return false;
}

bool IsAlreadyStored(TableCursor& unsorted, const ImportedPost& post) {
  DuplicateTest test(unsorted);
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
