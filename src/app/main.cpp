#include <QApplication>
#include <QMainWindow>

#include "util/date.h"
#include "util/system_date_format_qt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tarabuk");
  // Every date that becomes text, and every text read back as a date, goes
  // through this one format for the whole run.
  tarabuk::SetShortDateFormat(tarabuk::SystemShortDateFormat());
  QMainWindow window;
  window.setWindowTitle("Tarabuk");
  window.resize(1024, 700);
  window.showMaximized();
  return app.exec();
}
