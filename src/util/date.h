#pragma once
// A calendar day (no time), years 1 to 9999 of the proleptic Gregorian
// calendar, and the one short date format every date goes through as text.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarabuk {

class Date {
public:
  // Empty when the day does not exist (month 1-12, day within the month,
  // year 1-9999).
  static std::optional<Date> fromYmd(int year, int month, int day);
  // Day 1 is 1 January of year 1.
  static Date fromDayNumber(std::int32_t dayNumber);

  int year() const;
  int month() const;
  int day() const;
  std::int32_t dayNumber() const { return dayNumber_; }
  // Empty when the result leaves years 1-9999.
  std::optional<Date> addDays(std::int32_t days) const;

  auto operator<=>(const Date&) const = default;

private:
  explicit Date(std::int32_t dayNumber) : dayNumber_(dayNumber) {}
  std::int32_t dayNumber_;
};

bool IsLeapYear(int year);  // full Gregorian rule
int DaysInMonth(int year, int month);

// The user's short date format: day, month and a four-digit year in the
// order and with the separators of a pattern such as "d.M.yyyy" or
// "MM/dd/yyyy" (tokens d, dd, M, MM, yyyy; "yy" is widened to "yyyy").
class DateFormat {
public:
  explicit DateFormat(std::string_view pattern = "d.M.yyyy");
  const std::string& pattern() const { return pattern_; }
  std::string format(Date date) const;
  // Reads text written by format (leading zeros optional, surrounding blanks
  // ignored); empty for anything else.
  std::optional<Date> parse(std::string_view text) const;
  // Reads a date as a user types it: the fields in the pattern's order with
  // its separators, leading zeros optional, blanks optional and allowed
  // around every separator ("1.10.2026" and "01. 10. 2026" for "d. M.
  // yyyy"), the year in four digits. Empty for anything else, a day that
  // does not exist included: a typed date is read as it stands or not at all.
  std::optional<Date> readTyped(std::string_view text) const;

private:
  std::string pattern_;
};

// The format the whole program uses, set once at start.
const DateFormat& ShortDateFormat();
void SetShortDateFormat(const DateFormat& format);

}  // namespace tarabuk
