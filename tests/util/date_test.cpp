#include "util/date.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarabuk {
namespace {

// Walks the whole calendar one day at a time with a naive counter and checks
// both conversions against it.
TEST(Date, EveryDayOfTheRangeConvertsBothWays) {
  int y = 1, m = 1, d = 1;
  for (std::int32_t n = 1; n <= 3652059; ++n) {
    const Date date = Date::fromDayNumber(n);
    ASSERT_EQ(date.year(), y) << n;
    ASSERT_EQ(date.month(), m) << n;
    ASSERT_EQ(date.day(), d) << n;
    const auto back = Date::fromYmd(y, m, d);
    ASSERT_TRUE(back.has_value()) << y << "-" << m << "-" << d;
    ASSERT_EQ(back->dayNumber(), n);
    if (++d > DaysInMonth(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  EXPECT_EQ(y, 10000);
}

TEST(Date, KnownDayNumbers) {
  EXPECT_EQ(Date::fromYmd(1, 1, 1)->dayNumber(), 1);
  EXPECT_EQ(Date::fromYmd(1970, 1, 1)->dayNumber(), 719163);
  EXPECT_EQ(Date::fromYmd(9999, 12, 31)->dayNumber(), 3652059);
  EXPECT_LT(*Date::fromYmd(2003, 12, 31), *Date::fromYmd(2004, 1, 1));
}

TEST(Date, RejectsDaysThatDoNotExist) {
  struct Case { int y, m, d; } cases[] = {
      {2003, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2003, 4, 31}, {2003, 1, 32},
      {2003, 1, 0},  {2003, 0, 1},  {2003, 13, 1}, {0, 12, 31},   {10000, 1, 1},
      {-1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Date::fromYmd(c.y, c.m, c.d)) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_TRUE(Date::fromYmd(2000, 2, 29));
  EXPECT_TRUE(Date::fromYmd(2004, 2, 29));
  EXPECT_THROW(Date::fromDayNumber(0), std::out_of_range);
  EXPECT_THROW(Date::fromDayNumber(3652060), std::out_of_range);
}

TEST(Date, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2004));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(1600));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2003));
  EXPECT_EQ(DaysInMonth(2004, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2003, 4), 30);
  EXPECT_EQ(DaysInMonth(2003, 12), 31);
}

TEST(Date, AddDaysStopsAtTheEndsOfTheRange) {
  const Date d = *Date::fromYmd(2003, 12, 31);
  EXPECT_EQ(*d.addDays(1), *Date::fromYmd(2004, 1, 1));
  EXPECT_EQ(*d.addDays(-365), *Date::fromYmd(2002, 12, 31));
  EXPECT_EQ(*Date::fromYmd(2004, 2, 28)->addDays(1), *Date::fromYmd(2004, 2, 29));
  EXPECT_FALSE(Date::fromYmd(1, 1, 1)->addDays(-1));
  EXPECT_FALSE(Date::fromYmd(9999, 12, 31)->addDays(1));
  EXPECT_FALSE(d.addDays(INT32_MAX));
  EXPECT_FALSE(d.addDays(INT32_MIN));
}

TEST(DateFormat, Format) {
  struct Case { const char* pattern; int y, m, d; const char* text; } cases[] = {
      {"d.M.yyyy", 2003, 1, 5, "5.1.2003"},
      {"dd.MM.yyyy", 2003, 1, 5, "05.01.2003"},
      {"d. M. yyyy", 2003, 11, 25, "25. 11. 2003"},
      {"MM/dd/yyyy", 2003, 1, 5, "01/05/2003"},
      {"yyyy-MM-dd", 2003, 1, 5, "2003-01-05"},
      {"d.M.yy", 2003, 1, 5, "5.1.2003"},  // two-digit years are widened
      {"d.M.yyyy", 1, 1, 1, "1.1.0001"},
      {"d.M.yyyy", 9999, 12, 31, "31.12.9999"},
      {"ddMMyyyy", 2003, 1, 5, "05012003"},
      {"d 'de' M 'de' yyyy", 2003, 1, 5, "5 de 1 de 2003"},
      {"  d.M.yyyy ", 2003, 1, 5, "5.1.2003"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat(c.pattern).format(*Date::fromYmd(c.y, c.m, c.d)), c.text)
        << c.pattern;
  }
}

TEST(DateFormat, Parse) {
  struct Case { const char* pattern; const char* text; int y, m, d; } cases[] = {
      {"d.M.yyyy", "5.1.2003", 2003, 1, 5},
      {"d.M.yyyy", "05.01.2003", 2003, 1, 5},  // leading zeros optional
      {"dd.MM.yyyy", "5.1.2003", 2003, 1, 5},
      {"d.M.yyyy", "  5.1.2003\t", 2003, 1, 5},
      {"d.M.yyyy", "29.2.2004", 2004, 2, 29},
      {"d.M.yyyy", "1.1.0001", 1, 1, 1},
      {"d.M.yyyy", "1.1.1", 1, 1, 1},
      {"MM/dd/yyyy", "12/31/1999", 1999, 12, 31},
      {"yyyy-MM-dd", "2003-01-05", 2003, 1, 5},
      {"ddMMyyyy", "05012003", 2003, 1, 5},
      {"d. M. yyyy", "25. 11. 2003", 2003, 11, 25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormat(c.pattern).parse(c.text), Date::fromYmd(c.y, c.m, c.d))
        << c.pattern << " " << c.text;
  }
}

TEST(DateFormat, ParseRejectsEverythingElse) {
  const DateFormat f("d.M.yyyy");
  for (const char* text : {"", "  ", "29.2.2003", "29.2.1900", "31.4.2003", "0.1.2003",
                           "1.13.2003", "1.0.2003", "1.1.0", "1.1.10000", "1.1.20031",
                           "5.1.", "5.1", "5/1/2003", "5..1.2003", "5.1.2003x",
                           "x5.1.2003", "5 .1.2003", "-5.1.2003", "+5.1.2003", "123.1.2003",
                           "a.b.cccc"}) {
    EXPECT_FALSE(f.parse(text)) << '"' << text << '"';
  }
  EXPECT_FALSE(DateFormat("d. M. yyyy").parse("5.1.2003"));
}

// What a user types into a date field reads as typed, or not at all: the
// dates of the search dialog's reports ("01.10.2026" had read as 31. 10.).
TEST(DateFormat, ReadTyped) {
  struct Case { const char* pattern; const char* text; int y, m, d; } read[] = {
      {"d. M. yyyy", "01.10.2026", 2026, 10, 1},
      {"d. M. yyyy", "1.10.2026", 2026, 10, 1},
      {"d. M. yyyy", "5.11.2026", 2026, 11, 5},
      {"d. M. yyyy", "05. 11. 2026", 2026, 11, 5},
      {"d. M. yyyy", "5 . 11 .2026", 2026, 11, 5},
      {"d. M. yyyy", " 29.2.2028 ", 2028, 2, 29},
      {"d.M.yyyy", "1. 10. 2026", 2026, 10, 1},
      {"dd.MM.yyyy", "1.1.2026", 2026, 1, 1},
      {"MM/dd/yyyy", "1/31/2026", 2026, 1, 31},
      {"yyyy-MM-dd", "2026-1-5", 2026, 1, 5},
      {"ddMMyyyy", "01102026", 2026, 10, 1},
  };
  for (const Case& c : read)
    EXPECT_EQ(DateFormat(c.pattern).readTyped(c.text), Date::fromYmd(c.y, c.m, c.d)) << c.pattern << " " << c.text;

  // No date, or not in the user's order and separators: refused, never
  // moved to a neighbouring day.
  const DateFormat sk("d. M. yyyy");
  for (const char* text : {"", " ", "32.10.2026", "31.11.2026", "29.2.2027", "0.10.2026", "1.0.2026",
                           "1.13.2026", "1.10.26", "1.10.202", "1.10.20266", "1 10 2026", "1/10/2026",
                           "1..10.2026", "1.10.2026.", "001.10.2026", "1.10", "x1.10.2026", "1.10.2026x",
                           "-1.10.2026"})
    EXPECT_FALSE(sk.readTyped(text)) << '"' << text << '"';
  EXPECT_FALSE(DateFormat("MM/dd/yyyy").readTyped("31/1/2026"));
}

TEST(DateFormat, PatternMustNameEachPartOnce) {
  EXPECT_THROW(DateFormat("d.M"), std::invalid_argument);
  EXPECT_THROW(DateFormat("d.M.yyyy.d"), std::invalid_argument);
  EXPECT_THROW(DateFormat(""), std::invalid_argument);
  EXPECT_NO_THROW(DateFormat("yyyy'd'M d"));  // the quoted d is literal
}

// format and parse agree on every day of the years where calendars go wrong
// (the ends of the range, century years) and on a spread of days in between.
TEST(DateFormat, RoundTripAcrossTheRange) {
  for (const char* pattern : {"d.M.yyyy", "dd.MM.yyyy", "MM/dd/yyyy", "yyyyMMdd"}) {
    const DateFormat f(pattern);
    auto check = [&](std::int32_t n) {
      const Date date = Date::fromDayNumber(n);
      const std::string text = f.format(date);
      ASSERT_EQ(text.find_first_not_of("0123456789./"), std::string::npos) << text;
      ASSERT_EQ(f.parse(text), date) << pattern << " " << text;
    };
    for (int year : {1, 2, 4, 99, 100, 1600, 1900, 1999, 2000, 2003, 2004, 2100, 9998, 9999}) {
      const std::int32_t first = Date::fromYmd(year, 1, 1)->dayNumber();
      const std::int32_t last = Date::fromYmd(year, 12, 31)->dayNumber();
      for (std::int32_t n = first; n <= last; ++n) check(n);
    }
    for (std::int32_t n = 1; n <= 3652059; n += 997) check(n);
  }
}

TEST(DateFormat, ShortDateFormatDefaultsAndCanBeSet) {
  EXPECT_EQ(ShortDateFormat().pattern(), "d.M.yyyy");
  SetShortDateFormat(DateFormat("dd/MM/yyyy"));
  EXPECT_EQ(ShortDateFormat().format(*Date::fromYmd(2003, 3, 4)), "04/03/2003");
  SetShortDateFormat(DateFormat());
  EXPECT_EQ(ShortDateFormat().format(*Date::fromYmd(2003, 3, 4)), "4.3.2003");
}

}  // namespace
}  // namespace tarabuk
