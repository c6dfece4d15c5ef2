#include "util/date.h"

#include <stdexcept>

namespace tarabuk {

namespace {

// Day counts run from 1 March of year 0, so that the leap day is the last day
// of a counting year and month lengths repeat in a five-month pattern; the
// conversions are then a handful of integer operations without tables or
// loops (the table engine converts every date field it reads or compares).
constexpr std::int32_t kMarchZeroOffset = 305;  // 1 Jan 0001 is day 306 of that count

constexpr std::int32_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int era = y / 400;  // y >= 0 for years 1-9999
  const int yoe = y - era * 400;
  const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - kMarchZeroOffset;
}

struct Ymd {
  int year, month, day;
};

constexpr Ymd civilFromDays(std::int32_t dayNumber) {
  const std::int32_t z = dayNumber + kMarchZeroOffset;
  const int era = z / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int day = doy - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr std::int32_t kFirstDay = 1;
constexpr std::int32_t kLastDay = daysFromCivil(9999, 12, 31);
static_assert(daysFromCivil(1, 1, 1) == kFirstDay);
static_assert(kLastDay == 3652059);
static_assert(civilFromDays(kLastDay).year == 9999);

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

std::optional<Date> Date::fromYmd(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return Date(daysFromCivil(year, month, day));
}

Date Date::fromDayNumber(std::int32_t dayNumber) {
  if (dayNumber < kFirstDay || dayNumber > kLastDay) {
    throw std::out_of_range("Day number " + std::to_string(dayNumber) +
                            " lies outside the years 1 to 9999");
  }
  return Date(dayNumber);
}

int Date::year() const { return civilFromDays(dayNumber_).year; }
int Date::month() const { return civilFromDays(dayNumber_).month; }
int Date::day() const { return civilFromDays(dayNumber_).day; }

std::optional<Date> Date::addDays(std::int32_t days) const {
  const std::int64_t n = std::int64_t{dayNumber_} + days;
  if (n < kFirstDay || n > kLastDay) return std::nullopt;
  return Date(static_cast<std::int32_t>(n));
}

// ---------------------------------------------------------------------------

namespace {

enum class Field { Literal, Day, Month, Year };

// Walks a pattern and hands each part to emit(field, padded, literalChar). A
// run of d or M letters is one field (one letter: no padding, more: two
// digits), any run of y letters is the four-digit year. Text in single
// quotes is literal, as in the locale patterns the program takes its format
// from; '' is an apostrophe. Walking the pattern itself keeps format and
// parse free of allocations.
template <class Emit>
void walkPattern(std::string_view pattern, Emit&& emit) {
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        emit(Field::Literal, false, '\'');
        i += 2;
        continue;
      }
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            emit(Field::Literal, false, '\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        emit(Field::Literal, false, pattern[i++]);
      }
      continue;
    }
    if (c != 'd' && c != 'M' && c != 'y') {
      emit(Field::Literal, false, c);
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    emit(c == 'd' ? Field::Day : c == 'M' ? Field::Month : Field::Year, run > 1, '\0');
    i += run;
  }
}

void appendNumber(std::string& out, int value, int width) {
  char buf[8];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += buf[--n];
}

}  // namespace

DateFormat::DateFormat(std::string_view pattern) {
  // Blanks around the pattern would be written by format and then trimmed
  // away by parse, so they are not kept.
  while (!pattern.empty() && isBlank(pattern.front())) pattern.remove_prefix(1);
  while (!pattern.empty() && isBlank(pattern.back())) pattern.remove_suffix(1);
  pattern_ = pattern;
  int count[4] = {};
  walkPattern(pattern_, [&](Field f, bool, char) { ++count[static_cast<int>(f)]; });
  for (Field f : {Field::Day, Field::Month, Field::Year}) {
    if (count[static_cast<int>(f)] != 1) {
      throw std::invalid_argument("Date pattern \"" + pattern_ +
                                  "\" needs a day, a month and a year, each once");
    }
  }
}

std::string DateFormat::format(Date date) const {
  const Ymd ymd = civilFromDays(date.dayNumber());
  std::string out;
  out.reserve(pattern_.size() + 4);
  walkPattern(pattern_, [&](Field field, bool padded, char literal) {
    switch (field) {
      case Field::Literal: out += literal; break;
      case Field::Day: appendNumber(out, ymd.day, padded ? 2 : 1); break;
      case Field::Month: appendNumber(out, ymd.month, padded ? 2 : 1); break;
      case Field::Year: appendNumber(out, ymd.year, 4); break;
    }
  });
  return out;
}

std::optional<Date> DateFormat::parse(std::string_view text) const {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

  int values[4] = {};
  std::size_t pos = 0;
  bool ok = true;
  walkPattern(pattern_, [&](Field field, bool, char literal) {
    if (!ok) return;
    if (field == Field::Literal) {
      if (pos < text.size() && text[pos] == literal) {
        ++pos;
      } else {
        ok = false;
      }
      return;
    }
    // Digits are read greedily up to the field's widest form, so that
    // patterns without separators still read what they write.
    const std::size_t maxDigits = field == Field::Year ? 4 : 2;
    std::size_t n = 0;
    int value = 0;
    while (n < maxDigits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++n;
    }
    if (n == 0) ok = false;
    values[static_cast<int>(field)] = value;
  });
  if (!ok) return std::nullopt;
  if (pos != text.size()) return std::nullopt;
  return Date::fromYmd(values[static_cast<int>(Field::Year)],
                       values[static_cast<int>(Field::Month)],
                       values[static_cast<int>(Field::Day)]);
}

std::optional<Date> DateFormat::readTyped(std::string_view text) const {
  int values[4] = {};
  std::size_t pos = 0;
  bool ok = true;
  const auto skipBlanks = [&] {
    while (pos < text.size() && isBlank(text[pos])) ++pos;
  };
  walkPattern(pattern_, [&](Field field, bool, char literal) {
    if (!ok) return;
    skipBlanks();
    if (field == Field::Literal) {
      // The format's blanks are the ones skipped around every part.
      if (isBlank(literal)) return;
      if (pos < text.size() && text[pos] == literal)
        ++pos;
      else
        ok = false;
      return;
    }
    const std::size_t digits = field == Field::Year ? 4 : 2;
    std::size_t n = 0;
    int value = 0;
    while (n < digits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++n;
    }
    // A year of fewer digits would be a year of the first centuries, never
    // what is meant.
    if (n == 0 || (field == Field::Year && n != digits)) ok = false;
    values[static_cast<int>(field)] = value;
  });
  skipBlanks();
  if (!ok || pos != text.size()) return std::nullopt;
  return Date::fromYmd(values[static_cast<int>(Field::Year)], values[static_cast<int>(Field::Month)],
                       values[static_cast<int>(Field::Day)]);
}

namespace {
DateFormat& shortDateFormat() {
  static DateFormat format;
  return format;
}
}  // namespace

const DateFormat& ShortDateFormat() { return shortDateFormat(); }

void SetShortDateFormat(const DateFormat& format) { shortDateFormat() = format; }

}  // namespace tarabuk
