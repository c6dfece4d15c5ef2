#pragma once
// The font and the frame of the dialogs: "MS Sans Serif" at 8 points
// (11 pixels), or what the system puts in its place; a fixed-size dialog box
// with a title and a close box, nothing to resize, minimise or maximise it.
#include <QFont>

namespace tarabuk {

inline QFont DialogFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

inline Qt::WindowFlags FixedDialogFlags() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
         Qt::MSWindowsFixedSizeDialogHint;
}

}  // namespace tarabuk
