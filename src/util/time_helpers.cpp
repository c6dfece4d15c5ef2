#include "util/time_helpers.h"

#include <time.h>

#include <cstdlib>

#include "util/cp1250.h"
#include "util/text.h"

namespace tarabuk {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWith(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (upper(name[i]) != prefix[i]) return false;
  }
  return true;
}

bool contains(const std::string& text, std::string_view what) {
  return text.find(what) != std::string::npos;
}

constexpr std::int32_t kSecondsPerDay = 24 * 3600;

// a / b rounded to the nearest whole number, halves to the even neighbour,
// exactly (no floating point); b != 0.
std::int64_t divideRoundHalfEven(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;  // truncated towards zero
  const std::int64_t r = a % b;
  if (r == 0) return q;
  const std::int64_t twiceR = 2 * std::llabs(r);
  const std::int64_t absB = std::llabs(b);
  const bool negative = (a < 0) != (b < 0);
  if (twiceR > absB || (twiceR == absB && q % 2 != 0)) q += negative ? -1 : 1;
  return q;
}

}  // namespace

std::uint16_t TimePart(std::string_view name, const Clock& clock) {
  const LocalDateTime t = clock.now();
  int result = t.year;
  // Later rules override earlier ones: "Min" is first an M, then a minute.
  if (startsWith(name, "M")) result = t.month;
  if (startsWith(name, "D")) result = t.day;
  if (startsWith(name, "H")) result = t.hour;
  if (startsWith(name, "MIN")) result = t.minute;
  if (startsWith(name, "S")) result = t.second;
  if (startsWith(name, "MIL")) result = t.millisecond;
  if (startsWith(name, "MS")) result = t.millisecond;
  return static_cast<std::uint16_t>(result);
}

std::int32_t TimeOfDaySeconds(const Clock& clock) {
  const LocalDateTime t = clock.now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

std::string RemainingTimeText(std::string current, std::int32_t start, std::int32_t total,
                              std::int32_t done, const Clock& clock) {
  // Both times are times of day; a negative difference means the command
  // has run past midnight.
  std::int64_t elapsed = std::int64_t{TimeOfDaySeconds(clock)} - start;
  if (elapsed < 0) elapsed += kSecondsPerDay;

  const double left = (static_cast<double>(total) - static_cast<double>(done)) / total;
  // No estimate before 15 % of the work, or 10 % after 45 seconds: earlier
  // figures swing too much to be worth showing.
  if (left > 0.85 && !(elapsed > 45 && left < 0.9)) return current;
  if (done == 0) return current;

  const std::int64_t r = divideRoundHalfEven(elapsed * total, done) - elapsed;

  std::int64_t s = r;
  if (s > 5) s = 2 * (r / 2);
  if (s > 15) s = 5 * (r / 5);
  if (s > 60) s = 10 * (r / 10);
  const std::int64_t m = r / 60 + 1;
  const std::int64_t h = r / 3600 + 1;

  // Once a finer unit is shown, a coarser one never comes back.
  enum { Hours, Minutes, Seconds } unit;
  if (h > 1 && m > 90 && !contains(current, "min")) {
    unit = Hours;
  } else if (m > 1 && s > 90 && !contains(current, "sek")) {
    unit = Minutes;
  } else {
    unit = Seconds;
  }

  const std::int64_t figure = unit == Hours ? h : unit == Minutes ? m : s;
  const char* marker = unit == Hours ? "hod" : unit == Minutes ? "min" : "sek";
  // Within one unit the figure only falls, so the label does not flicker.
  if (contains(current, marker) && figure >= TextToInt(current)) return current;

  const std::string number = IntToText(static_cast<std::int32_t>(figure));
  switch (unit) {
    case Hours: return number + W(figure >= 5 ? " hodín" : " hodiny");
    case Minutes: return number + W(figure >= 5 ? " minút" : " minúty");
    case Seconds:
      if (figure == 0) return W("1 sekunda");
      if (figure == 1) return number + W(" sekunda");
      return number + W(figure >= 5 ? " sekúnd" : " sekundy");
  }
  return current;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits text at its first run of blanks: the part before it and the part
// after it (empty when there is no blank).
std::pair<std::string_view, std::string_view> splitAtBlank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !isBlank(text[i])) ++i;
  const std::string_view before = text.substr(0, i);
  while (i < text.size() && isBlank(text[i])) ++i;
  return {before, text.substr(i)};
}

int monthFromName(std::string_view name) {
  static constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string_view abbreviation = name.substr(0, 3);
  for (int i = 0; i < 12; ++i) {
    if (abbreviation == kMonths[i]) return i + 1;
  }
  return 1;
}

}  // namespace

std::string MailDateText(std::string_view dateText) {
  // The weekday ends at the first comma; a text without one has no weekday
  // and is read whole.
  std::string text(dateText);
  if (const std::size_t comma = text.find(','); comma != std::string::npos) {
    text = text.substr(comma + 1);
  }
  text = Trim(text);
  if (text.empty()) return {};

  const auto [first, rest] = splitAtBlank(text);
  const std::string_view third = splitAtBlank(rest).second;  // the year and what follows

  // «Jan 12 2003 …» names the month first.
  const bool dayFirst = IsDigit(text[0]);
  const std::string_view dayText = dayFirst ? first : rest;
  const std::string_view monthText = dayFirst ? rest : first;

  const std::optional<Date> date =
      SafeEncodeDate(TextToInt(dayText), monthFromName(monthText), TextToInt(third));
  if (!date) return {};
  return ShortDateFormat().format(*date);
}

std::optional<Date> SafeEncodeDate(std::int32_t day, std::int32_t month, std::int32_t year) {
  // 64-bit working values: the moves may carry a year or day past the
  // 32-bit range before the attempts give up.
  std::int64_t d = day, m = month, y = year;
  if (y < 50) {
    y += 2000;
  } else if (y < 100) {
    y += 1900;
  }
  // The moves use their own simple leap rule; the encoding below checks the
  // full one.
  auto leap = [&] { return y % 4 == 0; };

  for (int attempt = 0; attempt < 99; ++attempt) {
    if (m > 12) {
      const std::int64_t k = (m - 1) / 12;
      m -= 12 * k;
      y += k;
    }
    if (m < 0) {
      const std::int64_t k = (-m + 11) / 12;
      m += 12 * k;
      y -= k;
    }

    switch (m) {
      case 1:
        if (d > 31) { d -= 31; m = 2; }
        if (d < 1) { d += 31; m = 12; --y; }
        break;
      case 2:
        if (leap()) {
          if (d > 29) { d -= 29; m = 3; }
        } else if (d > 28) {
          d -= 28; m = 3;
        }
        if (d < 1) { d += 31; m = 1; }
        break;
      case 3:
        if (d > 31) { d -= 31; m = 4; }
        if (d < 1) { d += leap() ? 29 : 28; m = 2; }
        break;
      case 4: case 6: case 9: case 11:
        if (d > 30) { d -= 30; ++m; }
        if (d < 1) { d += 31; --m; }
        break;
      case 5: case 7: case 10:
        if (d > 31) { d -= 31; ++m; }
        if (d < 1) { d += 30; --m; }
        break;
      case 8:
        if (d > 31) { d -= 31; m = 9; }
        if (d < 1) { d += 31; m = 7; }
        break;
      case 12:
        if (d > 31) { d -= 31; m = 1; ++y; }
        if (d < 1) { d += 30; m = 11; }
        break;
      default:  // month 0: no move
        break;
    }

    if (y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
      if (auto date = Date::fromYmd(static_cast<int>(y), static_cast<int>(m),
                                    static_cast<int>(d))) {
        return date;
      }
    }
  }
  return std::nullopt;
}

std::optional<LocalDateTime> UnixTimeToLocal(std::int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (!localtime_r(&t, &local)) return std::nullopt;
  LocalDateTime d;
  d.year = local.tm_year + 1900;
  if (d.year < 1 || d.year > 9999) return std::nullopt;
  d.month = local.tm_mon + 1;
  d.day = local.tm_mday;
  d.hour = local.tm_hour;
  d.minute = local.tm_min;
  d.second = local.tm_sec;
  return d;
}

}  // namespace tarabuk
