#include "app/pane_style_qt.h"

#include <QWidget>

namespace tarabuk {

QFont MsSansSerif(int pixels) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  return font;
}

QFont BookmanBold(int pixels) {
  QFont font(QStringLiteral("Bookman Old Style"));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(pixels);
  font.setBold(true);
  return font;
}

void SetHint(QWidget* widget, const QString& hint) {
  widget->setStatusTip(hint);
  widget->setToolTip(hint);
}

}  // namespace tarabuk
