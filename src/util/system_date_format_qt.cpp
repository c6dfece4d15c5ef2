#include "util/system_date_format_qt.h"

#include <QLocale>

#include <stdexcept>

namespace tarabuk {

DateFormat SystemShortDateFormat(const QLocale& locale) {
  const QString pattern = locale.dateFormat(QLocale::ShortFormat);
  try {
    // DateFormat widens a two-digit year to four digits.
    return DateFormat(pattern.toStdString());
  } catch (const std::invalid_argument&) {
    return DateFormat("d.M.yyyy");
  }
}

}  // namespace tarabuk
