#include "import/post_record.h"

#include "import/thread_headers.h"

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

// As Trim counts blanks: every control character too.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The constant of the duplicate filter as it compares, made into out
// without a new allocation per post: blanks at the front dropped for a
// subject (the importers trim it), cut to the field's width, apostrophes
// as double quotes, upper-cased, blanks at the end dropped.
void setCompared(std::string& out, std::string_view text, std::size_t width, bool trimFront) {
  if (trimFront)
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  text = text.substr(0, width);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char>(kUpperCaseCE[static_cast<unsigned char>(text[i] == '\'' ? '"' : text[i])]);
  // A blank before the cut that the cut left at the end.
  while (!out.empty() && isBlank(out.back())) out.pop_back();
}

}  // namespace

void SetImportedSubject(ImportedPost& post, std::string_view subject, const std::vector<std::string>& replyPrefixes) {
  post.subject = ImportedSubject(BlankControls(std::string(subject)), replyPrefixes);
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
  if (&table != fieldsOf_) {
    fieldsOf_ = &table;
    od_ = table.fieldIndex(post_field::kSender), datum_ = table.fieldIndex(post_field::kDay), vec_ = table.fieldIndex(post_field::kSubject);
    fp_ = table.fieldIndex(kFingerprintField), id_ = table.fieldIndex(kMessageIdField);
    sameName_.field = od_;
    sameSubject_.field = vec_;
  }
  // Compared as the filter compares texts, letter case ignored, but exactly:
  // a name or subject that ends in "*" is no prefix here.
  setCompared(sameName_.upper, post.name, kOdWidth, false);
  setCompared(sameSubject_.upper, subjectText, kVecWidth, true);
  // A short list is taken as it comes: most subjects have a few posts. A
  // thread's subject or a busy sender may have thousands, a day a few
  // hundred: then the shortest of the three.
  constexpr std::size_t kShort = 16;
  const std::vector<std::uint32_t>* rows = &table.rowsWithKey(vec_, Table::TextKey(sameSubject_.upper));
  if (rows->size() > kShort) {
    const auto& byName = table.rowsWithKey(od_, Table::TextKey(sameName_.upper));
    if (byName.size() < rows->size()) rows = &byName;
  }
  if (rows->size() > kShort) {
    const auto& byDay = table.rowsWithKey(datum_, Table::DayKey(day));
    if (byDay.size() < rows->size()) rows = &byDay;
  }
  for (const std::uint32_t row : *rows) {
    if (table.deleted(row) || table.day(row, datum_) != day || !sameName_.matches(table.text(row, od_)) ||
        !sameSubject_.matches(table.text(row, vec_)))
      continue;
    const std::string_view fingerprint = fp_ < 0 ? std::string_view() : table.text(row, fp_);
    if (fingerprint.empty() || (!messageId.empty() && id_ >= 0 && table.text(row, id_) == messageId)) {
      stored = true;
      return;
    }
    fingerprints_.emplace_back(fingerprint);
  }
}

DuplicateTest::Verdict DuplicateTest::check(const ImportedPost& post) {
  fingerprints_.clear();
  Table& table = *unsorted_.table();
  if (table.othersAppended() || table.othersEdited()) table.reloadAppended();
  // Posts come in runs of one day.
  if (post.date != dateText_) {
    const auto date = ShortDateFormat().parse(post.date);
    dateText_ = post.date;
    day_ = date ? date->dayNumber() : 0;
  }
  if (day_ == 0) return Verdict::New;  // no stored post has a day that is none
  const std::string messageId = MessageIdHash(post.messageId);
  bool stored = false;
  look(post, post.subject, day_, messageId, stored);
  // An earlier version stored the subject with the list's tag.
  if (!stored && !post.earlierSubject.empty()) look(post, post.earlierSubject, day_, messageId, stored);
  if (stored) return Verdict::Stored;
  return fingerprints_.empty() ? Verdict::New : Verdict::NeedsText;
}

bool DuplicateTest::storedByText(Verdict verdict, ImportedPost& post) const {
  if (verdict != Verdict::NeedsText) return false;
  post.fingerprint = TextFingerprint(post.text);
  return hasFingerprint(post.fingerprint);
}

bool DuplicateTest::hasFingerprint(std::string_view fingerprint) const {
  for (const auto& f : fingerprints_)
    if (f == fingerprint) return true;
  return false;
}

bool IsAlreadyStored(DuplicateTest& test, const ImportedPost& post) {
  const DuplicateTest::Verdict verdict = test.check(post);
  if (verdict == DuplicateTest::Verdict::Stored) return true;
  return verdict == DuplicateTest::Verdict::NeedsText && test.hasFingerprint(TextFingerprint(post.text));
}

std::string DatelessPostsMessage(int count) {
  return W("Počet príspevkov bez čitateľného dátumu, ktoré neboli načítané: ") + IntToText(count) + ".";
}

std::string ImportCountsText(int stored, int duplicates, int withoutDate) {
  return W("Uložené nové príspevky: ") + IntToText(stored) + "\r" + W("Už uložené príspevky (vynechané): ") +
         IntToText(duplicates) + "\r" + W("Príspevky bez čitateľného dátumu (vynechané): ") + IntToText(withoutDate);
}

void StorePost(TableCursor& unsorted, const ImportedPost& post) {
  unsorted.insert();
  unsorted.setFieldText(post_field::kSender, WithoutApostrophes(post.name));
  unsorted.setFieldText(post_field::kAddress, WithoutApostrophes(post.address));
  unsorted.setFieldText(post_field::kSubject, Trim(WithoutApostrophes(post.subject)));
  unsorted.setFieldDateText(post_field::kDay, post.date);
  unsorted.setFieldText(post_field::kText, post.text);
  // A table not yet given the added fields stores the post as before; the
  // key alone then tells it.
  if (unsorted.hasField(kFingerprintField))
    unsorted.setFieldText(kFingerprintField, post.fingerprint.empty() ? TextFingerprint(post.text) : post.fingerprint);
  if (unsorted.hasField(kMessageIdField)) unsorted.setFieldText(kMessageIdField, MessageIdHash(post.messageId));
  if (unsorted.hasField(kAnsweredField))
    unsorted.setFieldText(kAnsweredField, AnsweredPostsField(post.inReplyTo, post.references));
  // A search selects by serial number: a post stored without it could never
  // be found, and the next import would skip it as already stored.
  PostWithRecordNumber(unsorted, post_field::kRecordNumber);
}

}  // namespace tarabuk
