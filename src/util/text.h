#pragma once
// Free functions on 8-bit (Windows-1250) text. Positions count from 1 and
// 0 means "not found". None of them fails or keeps state.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

// ASCII a-z and the 22 Slovak and Czech lower-case letters to capitals; every
// other byte, diacritics included, stays.
std::string UpperCaseCE(std::string_view text);
// What UpperCaseCE makes of each byte, for loops that compare or hash texts
// without making an upper-cased copy.
extern const std::array<unsigned char, 256> kUpperCaseCE;

// The containment rule: UpperCaseCE(keyword) occurs in UpperCaseCE(text).
// An empty keyword is contained in nothing.
bool ContainsKeyword(std::string_view text, std::string_view keyword);

// The containment rule for one keyword tested against many texts: the
// keyword is upper-cased once, and each text is upper-cased into a buffer
// that is reused, so a walk over 100 000 texts allocates nothing per text.
class KeywordSearch {
public:
  explicit KeywordSearch(std::string_view keyword);
  // An empty keyword is contained in nothing.
  bool empty() const { return upper_.empty(); }
  bool containedIn(std::string_view text);

private:
  std::string upper_;
  std::string buffer_;
};

// 1-based position of the first occurrence of what in text, 0 when missing
// or when what is empty.
std::size_t Pos(std::string_view what, std::string_view text);

// Removes every character of code 32 or less at both ends.
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);

// Both replace the leftmost occurrence again and again until none is left,
// so an occurrence formed by a change is changed too ("aab" without "ab" is
// empty). When with itself contains what, ReplaceAll instead replaces the
// occurrences of the given text once, left to right, so that it ends.
std::string DeleteAll(std::string_view what, std::string text);
std::string ReplaceAll(std::string_view what, std::string_view with, std::string text);
// Apostrophes become double quotes: the importers store names, addresses
// and subjects so, and whatever is compared with them goes through it too.
std::string WithoutApostrophes(std::string text);
// Header text as one line: every control character (a CR, LF, TAB or NUL
// that an encoded word may hold) a blank, so that it reaches neither a
// field nor a reply link.
std::string BlankControls(std::string text);
// Overlapping occurrences count separately: "aa" occurs twice in "aaa".
int CountOccurrences(std::string_view what, std::string_view text);
// Field n (from 0) of text split at delimiter; empty when there are fewer.
std::string FieldAt(std::string_view delimiter, std::string_view text, std::uint8_t n);
// 1-based position of the n-th delimiter, 0 when there are fewer than n.
std::size_t NthPosition(char delimiter, std::string_view text, int n);

std::string IntToText(std::int32_t value);
// Integer part, ".", the fraction digits of the binary value: 12 gives
// "12.0", 0.25 "0.25". Not-a-number and the infinities give "nan", "inf",
// "-inf".
std::string FloatToDotText(double value);
// One decimal after ",". Negative values are rounded like positive ones and
// carry a leading "-" (-12.46 gives "-12,5"; -0.04 gives "-0,0"). The digits
// are those of the float: 0.35f lies below 0.35 and gives "0,3". Not-a-number
// and the infinities give "0,0".
std::string FloatToOneDecimal(float value);
// The number at the start of the trimmed text ("12 minút" gives 12), 0 when
// there is none. A "-" counts only when the whole text is the number ("-5"
// gives -5, "-5 dní" gives 5). Values beyond 32 bits stop at the range's ends.
std::int32_t TextToInt(std::string_view text);
bool IsDigit(char c);

// Deletes every item that has an equal item elsewhere in the list, until each
// text occurs once; the survivors (the last of each set of equal items) keep
// their order. Comparison is exact: "Linux" and "LINUX" both stay.
void RemoveDuplicateItems(std::vector<std::string>& items);

// Turns the leading reply marker of a subject into "RE: ": first "RE:", then
// each prefix in the order given, each tried once against the subject as far
// as it has been rewritten, letter case ignored; the rest after a marker is
// trimmed. Empty prefixes are skipped. A subject without a marker comes back
// unchanged.
std::string ReVec(std::string subject, const std::vector<std::string>& replyPrefixes);

}  // namespace tarabuk
