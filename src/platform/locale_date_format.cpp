#include "platform/locale_date_format.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <stdexcept>

namespace tarabuk {

std::string PatternFromStrftime(const std::string& f) {
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%' || i + 1 == f.size()) {
      // Letters of the pattern language must not be read as fields.
      if (std::string("dMy'").find(f[i]) != std::string::npos)
        out += std::string("'") + (f[i] == '\'' ? "''" : std::string(1, f[i])) + "'";
      else
        out += f[i];
      continue;
    }
    switch (f[++i]) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "MM"; break;
      case 'Y':
      case 'y': out += "yyyy"; break;
      case 'D': out += "MM/dd/yyyy"; break;
      case 'F': out += "yyyy-MM-dd"; break;
      case '%': out += "%"; break;
      default: return {};
    }
  }
  return out;
}

DateFormat LocaleShortDateFormat() {
  const char* name = std::setlocale(LC_TIME, "");
  // The C locale is no one's choice: like the desktop program, a system
  // without a language set gets the format of the program's own country.
  if (!name || std::strcmp(name, "C") == 0 || std::strncmp(name, "C.", 2) == 0 || std::strcmp(name, "POSIX") == 0)
    return DateFormat(kHomeDatePattern);
  const std::string pattern = PatternFromStrftime(nl_langinfo(D_FMT));
  try {
    if (!pattern.empty()) return DateFormat(pattern);
  } catch (const std::invalid_argument&) {
  }
  return DateFormat(kHomeDatePattern);
}

}  // namespace tarabuk
