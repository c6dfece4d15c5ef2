#pragma once
// Free functions on 8-bit (Windows-1250) text. Positions count from 1 and
// 0 means "not found". None of them fails or keeps state.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

// ASCII a-z and the 22 Slovak and Czech lower-case letters to capitals; every
// other byte, diacritics included, stays.
std::string UpperCaseCE(std::string_view text);

// The containment rule: UpperCaseCE(keyword) occurs in UpperCaseCE(text).
// An empty keyword is contained in nothing.
bool ContainsKeyword(std::string_view text, std::string_view keyword);

// 1-based position of the first occurrence of what in text, 0 when missing
// or when what is empty.
std::size_t Pos(std::string_view what, std::string_view text);

// Removes every character of code 32 or less at both ends.
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);

std::string DeleteAll(std::string_view what, std::string text);
std::string ReplaceAll(std::string_view what, std::string_view with, std::string text);
int CountOccurrences(std::string_view what, std::string_view text);
std::string FieldAt(std::string_view delimiter, std::string_view text, std::uint8_t n);
std::size_t NthPosition(char delimiter, std::string_view text, int n);

std::string IntToText(std::int32_t value);
std::string FloatToDotText(double value);
// One decimal after ",". Negative values are rounded like positive ones and
// carry a leading "-" (-12.46 gives "-12,5"; -0.04 gives "-0,0").
std::string FloatToOneDecimal(float value);
std::int32_t TextToInt(std::string_view text);
bool IsDigit(char c);

// Deletes every item that has an equal item elsewhere in the list, until each
// text occurs once; the survivors keep their order.
void RemoveDuplicateItems(std::vector<std::string>& items);

// Turns the leading reply marker of a subject into "RE: ".
std::string ReVec(std::string subject, const std::vector<std::string>& replyPrefixes);

}  // namespace tarabuk
