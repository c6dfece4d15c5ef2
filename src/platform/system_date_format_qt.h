#pragma once
// The user's short date format from the system locale, year in four digits.
#include <QLocale>

#include "util/date.h"

namespace tarabuk {

DateFormat SystemShortDateFormat(const QLocale& locale = QLocale::system());

}  // namespace tarabuk
