#include "util/qt_text_qt.h"

#include "util/cp1250.h"

namespace tarabuk {

QString toQString(std::string_view cp1250) {
  return QString::fromStdString(cp1250ToUtf8(cp1250));
}

std::string fromQString(const QString& text) {
  return utf8ToCp1250(text.toStdString());
}

}  // namespace tarabuk
