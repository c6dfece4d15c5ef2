#include "platform/system_date_format_qt.h"

#include <QLocale>

#include <stdexcept>

#include "platform/locale_date_format.h"

namespace tarabuk {

DateFormat SystemShortDateFormat(const QLocale& locale) {
  // The C locale is no one's choice: a system without a language set gets
  // the format of the program's own country.
  if (locale.language() == QLocale::C) return DateFormat(kHomeDatePattern);
  const QString pattern = locale.dateFormat(QLocale::ShortFormat);
  try {
    // DateFormat widens a two-digit year to four digits.
    return DateFormat(pattern.toStdString());
  } catch (const std::invalid_argument&) {
    return DateFormat(kHomeDatePattern);
  }
}

}  // namespace tarabuk
