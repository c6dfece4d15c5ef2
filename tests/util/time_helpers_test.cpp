#include "util/time_helpers.h"

#include <gtest/gtest.h>

#include <climits>

#include "util/cp1250.h"

namespace tarabuk {
namespace {

LocalDateTime At(int hour, int minute, int second) {
  LocalDateTime t{2003, 3, 3, hour, minute, second, 0};
  return t;
}

std::int32_t Seconds(int hour, int minute, int second) {
  return hour * 3600 + minute * 60 + second;
}

TEST(TimePart, PicksThePartByName) {
  const FixedClock clock(LocalDateTime{2003, 3, 3, 14, 5, 9, 123});
  struct Case { const char* name; int expected; } cases[] = {
      {"Hod", 14}, {"Min", 5},   {"Sec", 9},  {"Rok", 2003}, {"Mesiac", 3}, {"Den", 3},
      {"hod", 14}, {"MIN", 5},   {"mInUtA", 5},
      {"Ms", 123}, {"Msec", 123}, {"Mil", 123}, {"milisekunda", 123},
      {"Mi", 3},      // too short for "MIN": only the first letter counts
      {"Mis", 3},
      {"Year", 2003}, {"", 2003},
  };
  for (const Case& c : cases) EXPECT_EQ(TimePart(c.name, clock), c.expected) << c.name;
}

TEST(TimePart, TimeOfDaySeconds) {
  EXPECT_EQ(TimeOfDaySeconds(FixedClock(At(14, 5, 9))), 50709);
  EXPECT_EQ(TimeOfDaySeconds(FixedClock(At(0, 0, 0))), 0);
  EXPECT_EQ(TimeOfDaySeconds(FixedClock(At(23, 59, 59))), 86399);
}

TEST(TimePart, SystemClockGivesAPlausibleMoment) {
  const LocalDateTime t = SystemClock().now();
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(Date::fromYmd(t.year, t.month, t.day));
  EXPECT_LT(t.hour, 24);
  EXPECT_LT(t.minute, 60);
  EXPECT_LT(t.second, 60);
  EXPECT_LT(t.millisecond, 1000);
}

struct RemainingCase {
  const char* current;  // UTF-8
  std::int32_t start, now, total, done;
  const char* expected;  // UTF-8
};

void PrintTo(const RemainingCase& c, std::ostream* os) {
  *os << "current=\"" << c.current << "\" start=" << c.start << " now=" << c.now
      << " total=" << c.total << " done=" << c.done;
}

class RemainingTime : public testing::TestWithParam<RemainingCase> {};

TEST_P(RemainingTime, Estimate) {
  const RemainingCase& c = GetParam();
  const FixedClock clock(At(c.now / 3600, c.now / 60 % 60, c.now % 60));
  EXPECT_EQ(cp1250ToUtf8(RemainingTimeText(W(c.current), c.start, c.total, c.done, clock)),
            c.expected);
}

constexpr std::int32_t kStart = 10 * 3600;  // 10:00:00

// With half the work done, the remaining time R equals the elapsed time.
RemainingCase Half(std::int32_t r, const char* expected, const char* current = "") {
  return {current, kStart, kStart + r, 100, 50, expected};
}

INSTANTIATE_TEST_SUITE_P(
    WhenTheFirstEstimateComes, RemainingTime,
    testing::Values(
        RemainingCase{"", kStart, kStart + 45, 100, 12, ""},
        RemainingCase{"", kStart, kStart + 46, 100, 12, "6 minút"},  // R = 337
        RemainingCase{"", kStart, kStart + 3000, 100, 10, ""},
        RemainingCase{"3 minúty", kStart, kStart + 3000, 100, 10, "3 minúty"},
        RemainingCase{"", kStart, kStart + 1, 100, 15, "6 sekúnd"},  // R = 6
        RemainingCase{"", kStart, kStart + 100, 100, 0, ""}));

INSTANTIATE_TEST_SUITE_P(
    UnitsAndCuts, RemainingTime,
    testing::Values(Half(100, "2 minúty"), Half(99, "90 sekúnd"), Half(95, "90 sekúnd"),
                    Half(90, "90 sekúnd"), Half(66, "60 sekúnd"), Half(62, "60 sekúnd"),
                    Half(17, "15 sekúnd"), Half(15, "14 sekúnd"), Half(7, "6 sekúnd"),
                    Half(5, "5 sekúnd"), Half(3, "3 sekundy"), Half(2, "2 sekundy"),
                    Half(1, "1 sekunda"), Half(0, "1 sekunda"), Half(5400, "2 hodiny"),
                    Half(4 * 3600, "5 hodín"), Half(5399, "90 minút"),
                    Half(600, "11 minút")));

INSTANTIATE_TEST_SUITE_P(
    NeverGoesBack, RemainingTime,
    testing::Values(Half(200, "3 minúty", "3 minúty"),   // minutes figure 4
                    Half(100, "2 minúty", "3 minúty"),   // minutes figure 2
                    Half(600, "30 sekúnd", "30 sekúnd"),
                    Half(10000, "90 minút", "90 minút"),  // no way back to hours
                    Half(3000, "51 minút", "2 hodiny"),   // down to minutes is fine
                    Half(7200, "2 hodiny", "2 hodiny"),
                    Half(7200, "3 hodiny", "5 hodín")));

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, RemainingTime,
    testing::Values(
        // elapsed * total / done = 2.5 and 7.5: halves go to the even neighbour
        RemainingCase{"", kStart, kStart + 1, 100, 40, "1 sekunda"},
        RemainingCase{"", kStart, kStart + 3, 100, 40, "5 sekúnd"},
        // 1000 * (2^31 - 1) does not fit in 32 bits
        RemainingCase{"", kStart, kStart + 1000, INT32_MAX, 1 << 30, "17 minút"},
        // started at 23:59:00, now 00:01:00: two minutes have passed
        RemainingCase{"", Seconds(23, 59, 0), Seconds(0, 1, 0), 100, 50, "3 minúty"}));

TEST(MailDateText, ReadsTheDateOfAHeader) {
  struct Case { const char* text; const char* expected; } cases[] = {
      {"Mon, 12 Jan 2003 10:20:30 +0100", "12.1.2003"},
      {"Tue, Jan 7 2003 08:00:00", "7.1.2003"},
      {"Wed, 5 Foo 03 12:00", "5.1.2003"},
      {"Thu, 1 Feb 49 12:00", "1.2.2049"},
      {"Thu, 1 Feb 50 12:00", "1.2.1950"},
      {"Fri, 3 Dec 2004", "3.12.2004"},
      {"Fri, 3 dec 2004", "3.1.2004"},  // month names compare with letter case
      {"Sat, 32 Dec 2003 10:00", "1.1.2004"},
      {"12 Jan 2003 10:20", "12.1.2003"},  // no weekday: read whole
      {"Jan 7 2003", "7.1.2003"},
      {"Mon,12 Jan 2003 10:20", "12.1.2003"},  // no blank after the comma
      {"Mon, 12  Jan\t2003", "12.1.2003"},     // runs of blanks
      {"", ""},
      {"Mon,", ""},
      {"Mon, 12 Jan 12003", ""},  // year out of range
      {"Mon, 29 Feb 2100", ""},   // no such day, and no move finds one
  };
  for (const Case& c : cases) EXPECT_EQ(MailDateText(c.text), c.expected) << c.text;
}

TEST(MailDateText, WritesTheShortDateFormat) {
  SetShortDateFormat(DateFormat("dd/MM/yyyy"));
  EXPECT_EQ(MailDateText("Mon, 12 Jan 2003 10:20:30 +0100"), "12/01/2003");
  SetShortDateFormat(DateFormat());
}

TEST(SafeEncodeDate, MovesIntoNeighbouringMonthsAndYears) {
  struct Case { std::int32_t d, m, y; int ey, em, ed; } cases[] = {
      {0, 3, 2004, 2004, 2, 29},   {0, 3, 2003, 2003, 2, 28},  {0, 1, 2003, 2002, 12, 31},
      {-3, 1, 2003, 2002, 12, 28}, {32, 12, 2003, 2004, 1, 1}, {31, 4, 2003, 2003, 5, 1},
      {0, 8, 2003, 2003, 7, 31},   {15, 14, 2003, 2004, 2, 15},
      {-40, 3, 2003, 2003, 1, 19},  // two moves
      {15, 2, 2003, 2003, 2, 15},   {30, 2, 2003, 2003, 3, 2},  {0, 2, 2003, 2003, 1, 31},
      {15, 13, 2003, 2004, 1, 15},  {15, -1, 2003, 2002, 11, 15},
      {400, 1, 2003, 2004, 2, 4},   {-365, 1, 2004, 2002, 12, 31},
      {1, 1, 49, 2049, 1, 1},       {1, 1, 50, 1950, 1, 1},     {1, 1, 99, 1999, 1, 1},
      {1, 1, 0, 2000, 1, 1},        {1, 1, 100, 100, 1, 1},     {31, 12, 9999, 9999, 12, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeEncodeDate(c.d, c.m, c.y), Date::fromYmd(c.ey, c.em, c.ed))
        << c.d << "." << c.m << "." << c.y;
  }
}

TEST(SafeEncodeDate, EmptyWhenNoAttemptSucceeds) {
  struct Case { std::int32_t d, m, y; } cases[] = {
      {15, 0, 2003},  {15, -12, 2003}, {1, 1, 10000},    {32, 12, 9999},
      {1, 1, -2000},   {0, 3, 2100},     {4000, 1, 2003},
      {-5000, 1, 2003}, {INT32_MAX, 1, 2003}, {INT32_MIN, 1, 2003},
      {1, INT32_MAX, 2003}, {1, INT32_MIN, 2003}, {1, 1, INT32_MAX}, {1, 1, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SafeEncodeDate(c.d, c.m, c.y)) << c.d << "." << c.m << "." << c.y;
  }
}

}  // namespace
}  // namespace tarabuk
