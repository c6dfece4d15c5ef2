#pragma once
// The fonts and hints the main window and its panes share, so that every
// pane draws its texts and tips the same way.
#include <QFont>
#include <QString>

class QWidget;

namespace tarabuk {

// The program's text font at the given pixel size.
QFont MsSansSerif(int pixels);
// The bold serif font of the folder tree and the post header's subject.
QFont BookmanBold(int pixels);
// A hint shows in the status bar while the mouse is on the element, and as
// a tool tip.
void SetHint(QWidget* widget, const QString& hint);

}  // namespace tarabuk
