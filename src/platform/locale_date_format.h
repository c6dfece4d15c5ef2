#pragma once
// The short date format of the C library's locale (LC_TIME), for programs
// without Qt; the year always in four digits.
#include <string>

#include "util/date.h"

namespace tarabuk {

// "%d.%m.%Y" style to "dd.MM.yyyy" style; empty when it names no day, month
// and year.
// The date format of the program's own country, for a system without a
// language set (the C locale) and for formats that cannot be read.
inline constexpr const char* kHomeDatePattern = "d.M.yyyy";

std::string PatternFromStrftime(const std::string& strftimeFormat);
DateFormat LocaleShortDateFormat();

}  // namespace tarabuk
