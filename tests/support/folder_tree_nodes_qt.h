#pragma once
// Choosing a node of the main window's folder tree in a form test, as a
// click on it does. Header only: the core tests that share this folder have
// no Qt.
#include <QTest>

#include "app/main_window_qt.h"

namespace tarabuk::test {

inline void ChooseTreeNode(MainWindow& window, const QString& text) {
  if (!window.chooseFolderNode(text)) QFAIL(qPrintable("no node " + text));
}

}  // namespace tarabuk::test
