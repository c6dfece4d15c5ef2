// The command-line program's dates under the C library's locale.
#include "platform/locale_date_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarabuk::test {
namespace {

// Changes LC_ALL for the whole process, so the earlier value, or its absence, is put back at the
// end for the tests that follow.
TEST(LocaleShortDateFormat, WithoutALanguageItIsTheDesktopProgramsFormat) {
  const char* before = std::getenv("LC_ALL");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
  const Date day = *Date::fromYmd(2024, 3, 5);
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    setenv("LC_ALL", name, 1);
    const DateFormat f = LocaleShortDateFormat();
    EXPECT_EQ(f.format(day), "5.3.2024") << name;
    // Parsing accepts leading zeros although formatting writes none.
    EXPECT_EQ(f.parse("05.03.2024"), day) << name;
  }
  if (kept)
    setenv("LC_ALL", kept->c_str(), 1);
  else
    unsetenv("LC_ALL");
}

// A two-digit %y still becomes yyyy, and a format with a field that has no translation, here the
// weekday %a, gives an empty pattern as a whole.
TEST(PatternFromStrftime, TranslatesTheFieldsAndQuotesPatternLetters) {
  EXPECT_EQ(PatternFromStrftime("%d.%m.%Y"), "dd.MM.yyyy");
  EXPECT_EQ(PatternFromStrftime("%e/%m/%y"), "d/MM/yyyy");
  EXPECT_EQ(PatternFromStrftime("%F"), "yyyy-MM-dd");
  EXPECT_EQ(PatternFromStrftime("%Y. %m. %d."), "yyyy. MM. dd.");
  EXPECT_EQ(PatternFromStrftime("%a %d"), "");
}

}  // namespace
}  // namespace tarabuk::test
