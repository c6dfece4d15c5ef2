#pragma once
// The short date format of the C library's locale (LC_TIME), for programs
// without Qt; the year always in four digits.
#include <string>

#include "util/date.h"

namespace tarabuk {

// "%d.%m.%Y" style to "dd.MM.yyyy" style; empty when it names no day, month
// and year.
std::string PatternFromStrftime(const std::string& strftimeFormat);
DateFormat LocaleShortDateFormat();

}  // namespace tarabuk
